/*
 * Seals data with AES-256-GCM and opens it again. A blob is one byte naming where its key lives, a
 * 12-byte random nonce, the ciphertext and a 16-byte tag; the first byte is also authenticated, so
 * changing it makes opening fail. Sealing takes the key from the desktop secret service, creating
 * one there if needed, else from a key file in the user's data folder. Opening looks the key up by
 * the blob's first byte and never creates one. Blobs keyed in the program folder still open, and
 * the caller is told to seal them again.
 */
#include "platform/protect.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/config.h"
#include "platform/fs.h"
#include "platform/src/posix/crypto_library.h"
#include "platform/src/protect/key_file.h"
#include "platform/src/protect/secret_service.h"

namespace plat {
namespace {

using protect::Key;
using protect::KeyHolder;

// The first byte of a blob: where its key is kept.
enum KeyPlace : uint8_t {
    kProgramFolderKey = 1,  // an earlier version's machine key beside the data: read only
    kUserFileKey = 2,
    kSecretServiceKey = 3,
};

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// One place byte, the nonce and the tag: every blob is 29 bytes longer than its data.
constexpr size_t kOverhead = 1 + kNonceSize + kTagSize;
constexpr size_t kMaxData = 1u << 30;  // the cipher calls take int lengths

std::string WithoutTrailingSlash(std::string dir) {
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // A lone "/" is kept so the root stays a path; "/a//" becomes "/a".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The state folder in the program folder, where an earlier version kept "machine.key".
std::string ProgramFolderKeyPath() {
    std::string dir = Config().simDir;
    if (dir.empty())
        dir = fs::Path(fs::ExeDir() + L".platform-sim").native();
    return WithoutTrailingSlash(dir) + "/machine.key";
}

// The user's own data folder: Config().userDataDir, else $XDG_DATA_HOME/brimla (an absolute
// path only), else ~/.local/share/brimla. Empty when none can be named.
std::string UserDataFolder() {
    const std::string configured = Config().userDataDir;
    if (!configured.empty())
        return WithoutTrailingSlash(configured);
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only absolute values are taken, so the folder does not depend on the working directory.
    if (data && data[0] == '/')
        return WithoutTrailingSlash(data) + "/brimla";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return WithoutTrailingSlash(home) + "/.local/share/brimla";
    return std::string();
}

bool UserFileKey(bool create, Key* key) {
    const std::string folder = UserDataFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/data-protection.key";
    bool missing = false;
    if (protect::ReadKeyFile(path, key, &missing))
        return true;
    // An existing key file that cannot be read or has the wrong size is never replaced; only a
    // missing one is created, and only when create is set.
    return create && missing && protect::MakeFolders(folder) && protect::CreateKeyFile(path, key);
}

// Holds an exclusive lock on a file of the user's data folder while the key is made, so two
// processes never store two keys.
class CreationLock {
public:
    // With no data folder, or none that can be made, the lock holds nothing and creation goes on
    // unguarded; flock blocks until any other holder lets go, and closing the descriptor releases
    // it.
    CreationLock() {
        const std::string folder = UserDataFolder();
        if (folder.empty() || !protect::MakeFolders(folder))
            return;
        m_fd = ::open((folder + "/data-protection.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~CreationLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

private:
    int m_fd = -1;
};

bool SecretServiceKey(bool create, Key* key) {
    std::string text;
    protect::SecretLookup found = protect::LookupKeySecret(&text);
    // The lookup is repeated under the lock, because another process may have stored a key between
    // the first lookup and taking the lock.
    if (found == protect::SecretLookup::kNone && create) {
        const CreationLock lock;
        found = protect::LookupKeySecret(&text);
        if (found == protect::SecretLookup::kNone) {
            KeyHolder fresh;
            std::string freshText;
            if (protect::RandomKey(&fresh.key)) {
                freshText = protect::KeyToText(fresh.key);
                if (protect::StoreKeySecret(freshText))
                    found = protect::LookupKeySecret(&text);  // what the service now holds
                protect::Wipe(freshText.data(), freshText.size());
            }
        }
    }
    // Any outcome but kFound, a failed store included, yields no key, and SealingKey then falls
    // back to the user's key file.
    const bool ok = found == protect::SecretLookup::kFound && protect::KeyFromText(text, key);
    protect::Wipe(text.data(), text.size());
    return ok;
}

bool ProgramFolderKey(Key* key) {
    bool missing = false;
    return protect::ReadKeyFile(ProgramFolderKeyPath(), key, &missing);
}

// New data is sealed with the key in the desktop's secret service where one runs, else with
// the key file in the user's data folder.
bool SealingKey(KeyPlace* place, Key* key) {
    // Data is opened by the place written in its first byte, so blobs sealed in either place still
    // open later as long as that key remains.
    if (SecretServiceKey(true, key)) {
        *place = kSecretServiceKey;
        return true;
    }
    *place = kUserFileKey;
    return UserFileKey(true, key);
}

// Checked before any key is fetched, so an unknown first byte fails as malformed data with no flag
// set.
bool KnownPlace(uint8_t place) {
    return place == kProgramFolderKey || place == kUserFileKey || place == kSecretServiceKey;
}

bool OpeningKey(uint8_t place, Key* key) {
    switch (place) {
        case kProgramFolderKey:
            return ProgramFolderKey(key);
        case kUserFileKey:
            return UserFileKey(false, key);
        case kSecretServiceKey:
            return SecretServiceKey(false, key);
        default:
            return false;
    }
}

// Frees the context through the same loaded library that made it, which is why it carries the call
// table.
struct CipherContextDeleter {
    const crypto::CryptoApi* c;
    void operator()(EVP_CIPHER_CTX* ctx) const { c->EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

}  // namespace

// Fails for data over kMaxData, when the crypto library is unavailable, or when no key can be had;
// a new key may be created on the way.
std::optional<std::vector<uint8_t>> ProtectData(const std::vector<uint8_t>& plain) {
    const crypto::CryptoApi* const c = crypto::Crypto();
    if (!c || plain.size() > kMaxData)
        return std::nullopt;
    KeyHolder holder;
    KeyPlace place = kUserFileKey;
    if (!SealingKey(&place, &holder.key))
        return std::nullopt;

    std::vector<uint8_t> blob(kOverhead + plain.size());
    // Written before encryption, since this byte is fed in as additional authenticated data.
    blob[0] = place;
    uint8_t* nonce = blob.data() + 1;
    uint8_t* cipher = nonce + kNonceSize;
    // For 5 bytes of data the blob is 34 bytes: the place at 0, the nonce at 1 to 12, the
    // ciphertext at 13 to 17 and the tag at 18 to 33.
    uint8_t* tag = cipher + plain.size();
    if (c->RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return std::nullopt;

    uint8_t rest[kTagSize];  // GCM gives no further output
    CipherContext ctx(c->EVP_CIPHER_CTX_new(), CipherContextDeleter{c});
    int len = 0;
    // Empty data skips the middle update; the update with the place byte and the final call still
    // give a valid tag.
    if (!ctx ||
        c->EVP_EncryptInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr, holder.key.data(), nonce) !=
            1 ||
        c->EVP_EncryptUpdate(ctx.get(), nullptr, &len, blob.data(), 1) != 1 ||  // first byte as AAD
        (!plain.empty() && c->EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(),
                                                static_cast<int>(plain.size())) != 1) ||
        c->EVP_EncryptFinal_ex(ctx.get(), rest, &len) != 1 ||
        c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) !=
            1) {
        return std::nullopt;
    }
    return blob;
}

std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob, bool* sealAgain,
                                                  UnprotectError* error) {
    // Cleared first, so every early return leaves it false.
    if (sealAgain)
        *sealAgain = false;
    UnprotectError ignored;
    UnprotectError& why = error ? *error : ignored;
    // Reset, so a reused error carries no flag from an earlier call.
    why = UnprotectError();
    const crypto::CryptoApi* const c = crypto::Crypto();
    if (!c) {
        why.keyUnavailable = true;
        return std::nullopt;
    }
    // Too short, too large or an unknown place byte: malformed data, reported with every flag
    // clear.
    if (blob.size() < kOverhead || blob.size() - kOverhead > kMaxData || !KnownPlace(blob[0]))
        return std::nullopt;
    KeyHolder holder;
    // A missing key sets keyUnavailable, which sets it apart from a failed authentication, which
    // leaves every flag clear.
    if (!OpeningKey(blob[0], &holder.key)) {
        why.keyUnavailable = true;
        return std::nullopt;
    }

    const size_t size = blob.size() - kOverhead;
    const uint8_t* nonce = blob.data() + 1;
    const uint8_t* cipher = nonce + kNonceSize;
    std::array<uint8_t, kTagSize> tag{};
    // Copied out because the call that sets the tag takes a non-const pointer.
    std::copy(cipher + size, cipher + size + kTagSize, tag.begin());

    std::vector<uint8_t> plain(size);
    uint8_t rest[kTagSize];  // GCM gives no further output; keeps the pointer valid when empty
    CipherContext ctx(c->EVP_CIPHER_CTX_new(), CipherContextDeleter{c});
    int len = 0;
    // Only the final call checks the tag; until it returns 1 the plaintext is unverified, which is
    // why it is wiped on failure.
    const bool ok = ctx &&
                    c->EVP_DecryptInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr,
                                          holder.key.data(), nonce) == 1 &&
                    c->EVP_DecryptUpdate(ctx.get(), nullptr, &len, blob.data(), 1) == 1 &&
                    (size == 0 || c->EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher,
                                                       static_cast<int>(size)) == 1) &&
                    c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG,
                                           static_cast<int>(kTagSize), tag.data()) == 1 &&
                    c->EVP_DecryptFinal_ex(ctx.get(), rest, &len) == 1;
    if (!ok) {
        protect::Wipe(plain.data(), plain.size());
        return std::nullopt;
    }
    if (sealAgain)
        *sealAgain = blob[0] == kProgramFolderKey;
    return plain;
}

}  // namespace plat
