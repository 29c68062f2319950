/*
 * Opens libcrypto once per process through a function-local static whose constructor looks up, by
 * name, each call the platform uses and stores it in a CryptoApi table. Crypto() hands out that
 * table only while the library object reports Ok, and CryptoLoadError() reads the error text of
 * the same static. Either call may come first, since whichever runs first builds the static.
 */
#include "platform/src/posix/crypto_library.h"

#include <openssl/opensslv.h>

#include "platform/src/posix/shared_library.h"

// Two levels so that the version macro expands before it is stringized; a single level would give
// the text of the macro's name instead of its number.
#define BRIMLA_TEXT(x) #x
#define BRIMLA_NUMBER_TEXT(x) BRIMLA_TEXT(x)

namespace plat::crypto {
namespace {

// The library of the headers built against.
constexpr char kCryptoFile[] = "libcrypto.so." BRIMLA_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);

struct Loaded {
    SharedLibrary library{kCryptoFile};
    CryptoApi api;

    Loaded() {
        library.Resolve(api.RAND_bytes, "RAND_bytes");
        library.Resolve(api.EVP_aes_256_gcm, "EVP_aes_256_gcm");
        library.Resolve(api.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
        library.Resolve(api.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
        library.Resolve(api.EVP_CIPHER_CTX_ctrl, "EVP_CIPHER_CTX_ctrl");
        library.Resolve(api.EVP_EncryptInit_ex, "EVP_EncryptInit_ex");
        library.Resolve(api.EVP_EncryptUpdate, "EVP_EncryptUpdate");
        library.Resolve(api.EVP_EncryptFinal_ex, "EVP_EncryptFinal_ex");
        library.Resolve(api.EVP_DecryptInit_ex, "EVP_DecryptInit_ex");
        library.Resolve(api.EVP_DecryptUpdate, "EVP_DecryptUpdate");
        library.Resolve(api.EVP_DecryptFinal_ex, "EVP_DecryptFinal_ex");
        library.Resolve(api.EVP_Digest, "EVP_Digest");
        library.Resolve(api.EVP_sha1, "EVP_sha1");
        library.Resolve(api.EVP_sha256, "EVP_sha256");
        library.Resolve(api.EVP_EncodeBlock, "EVP_EncodeBlock");
        library.Resolve(api.EVP_DecodeBlock, "EVP_DecodeBlock");
        library.Resolve(api.d2i_X509, "d2i_X509");
        library.Resolve(api.X509_free, "X509_free");
        library.Resolve(api.X509_get_subject_name, "X509_get_subject_name");
        library.Resolve(api.X509_get_issuer_name, "X509_get_issuer_name");
        library.Resolve(api.X509_NAME_print_ex, "X509_NAME_print_ex");
        library.Resolve(api.BIO_new, "BIO_new");
        library.Resolve(api.BIO_s_mem, "BIO_s_mem");
        library.Resolve(api.BIO_free, "BIO_free");
        library.Resolve(api.BIO_ctrl, "BIO_ctrl");
    }
};

// A function-local static is built once even when several threads reach it together, and a failed
// load is kept for the process, never retried.
const Loaded& ProcessCrypto() {
    static const Loaded loaded;
    return loaded;
}

}  // namespace

const CryptoApi* Crypto() {
    const Loaded& loaded = ProcessCrypto();
    return loaded.library.Ok() ? &loaded.api : nullptr;
}

const std::string& CryptoLoadError() {
    return ProcessCrypto().library.Error();
}

}  // namespace plat::crypto
