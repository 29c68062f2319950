/*
 * Reads and writes one password item in the desktop keyring through libsecret, which is loaded at
 * run time. Api() first checks the config flag and a non-empty session bus address. It then loads
 * the library and builds the schema once, and keeps even a failed load as null for the life of the
 * process. LookupKeySecret and StoreKeySecret pass the same schema and attribute pair, so both
 * address the same item. Each call is synchronous, and any GError or returned password is freed
 * through the library's own calls.
 */
#include "platform/src/protect/secret_service.h"

#include <cstdlib>

#include "platform/config.h"
#include "platform/src/posix/shared_library.h"

namespace plat::protect {
namespace {

constexpr char kLibraryFile[] = "libsecret-1.so.0";
constexpr char kSchemaName[] = "brimla.DataProtectionKey";
constexpr char kAttribute[] = "application";
constexpr char kAttributeValue[] = "brimla";
constexpr char kLabel[] = "Brimla data protection key";
constexpr char kDefaultCollection[] = "default";
// These are the zero values of libsecret's SECRET_SCHEMA_NONE flag and
// SECRET_SCHEMA_ATTRIBUTE_STRING type, passed as plain ints through the variadic schema
// constructor.
constexpr int kSchemaNone = 0;
constexpr int kAttributeString = 0;

// The few calls of libsecret (and GLib under it) this needs, as their C declarations give them.
struct SecretApi {
    // These are variadic like the C functions: attribute name/type (or name/value) pairs follow,
    // and a null const char* ends the list.
    void* (*schema_new)(const char* name, int flags, ...) = nullptr;
    char* (*password_lookup_sync)(const void* schema, void* cancellable, void** error,
                                  ...) = nullptr;
    int (*password_store_sync)(const void* schema, const char* collection, const char* label,
                               const char* password, void* cancellable, void** error,
                               ...) = nullptr;
    void (*password_free)(char* password) = nullptr;  // wipes, then frees
    void (*error_free)(void* error) = nullptr;
    // Built once in LoadSecretApi and shared by every lookup and store; its single attribute name
    // must match the one passed in each call.
    void* schema = nullptr;
};

// Loaded once and never closed: GLib's threads may still run in it.
SecretApi* LoadSecretApi() {
    SharedLibrary library(kLibraryFile);
    // A library that cannot be opened yields null, which callers report as kFailed or false.
    if (!library.Ok())
        return nullptr;
    // Static, so the pointer returned stays valid for the process; it is filled only on the first
    // call, because Api() caches the result.
    static SecretApi api;
    auto resolve = [&](auto& call, const char* name) { library.Resolve(call, name); };
    resolve(api.schema_new, "secret_schema_new");
    resolve(api.password_lookup_sync, "secret_password_lookup_sync");
    resolve(api.password_store_sync, "secret_password_store_sync");
    resolve(api.password_free, "secret_password_free");
    resolve(api.error_free, "g_error_free");
    // Rechecked after resolving, so a failed symbol lookup reported by Ok() stops the load before
    // schema_new is ever called.
    if (!library.Ok())
        return nullptr;
    // The trailing null ends the variadic name/type list; the cast keeps it pointer-sized, which a
    // bare 0 passed through varargs would not guarantee.
    api.schema = api.schema_new(kSchemaName, kSchemaNone, kAttribute, kAttributeString,
                                static_cast<const char*>(nullptr));
    return api.schema ? &api : nullptr;
}

const SecretApi* Api() {
    if (!Config().secretService)
        return nullptr;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without a session bus address there is no service to reach, so the library is not even
    // loaded.
    if (!bus || !*bus)
        return nullptr;
    // Function-local static: the load runs once and thread-safely, and a null result is kept, so a
    // failed load is never retried.
    static SecretApi* const api = LoadSecretApi();
    return api;
}

}  // namespace

SecretLookup LookupKeySecret(std::string* secret) {
    const SecretApi* api = Api();
    if (!api)
        return SecretLookup::kFailed;
    void* error = nullptr;
    char* found = api->password_lookup_sync(api->schema, nullptr, &error, kAttribute,
                                            kAttributeValue, static_cast<const char*>(nullptr));
    // An error takes precedence over a returned password: both are freed and the result is
    // kFailed, which is distinct from kNone (no such item).
    if (error) {
        api->error_free(error);
        if (found)
            api->password_free(found);
        return SecretLookup::kFailed;
    }
    if (!found)
        return SecretLookup::kNone;
    // Copied out before password_free wipes and releases the library's buffer.
    secret->assign(found);
    api->password_free(found);
    return SecretLookup::kFound;
}

bool StoreKeySecret(const std::string& secret) {
    const SecretApi* api = Api();
    if (!api)
        return false;
    void* error = nullptr;
    const int stored = api->password_store_sync(api->schema, kDefaultCollection, kLabel,
                                                secret.c_str(), nullptr, &error, kAttribute,
                                                kAttributeValue, static_cast<const char*>(nullptr));
    if (error)
        api->error_free(error);
    // Success needs both a nonzero (TRUE) return and no error.
    return stored != 0 && !error;
}

}  // namespace plat::protect
