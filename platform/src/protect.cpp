#include "platform/protect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/config.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace plat {
namespace {

constexpr uint8_t kVersion = 1;
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kOverhead = 1 + kNonceSize + kTagSize;
constexpr size_t kMaxData = 1u << 30;  // the cipher calls take int lengths

using Key = std::array<uint8_t, kKeySize>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

std::string StateFolder() {
    std::string dir = Config().simDir;
    if (dir.empty())
        dir = fs::Path(fs::ExeDir() + L".platform-sim").native();
    std::replace(dir.begin(), dir.end(), '\\', '/');
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

bool MakeFolders(const std::string& folder) {
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        if (::mkdir(folder.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool ReadKey(const std::string& path, Key* key, bool* missing) {
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    uint8_t buf[kKeySize + 1];
    size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    const bool ok = got == kKeySize;  // a key file of any other size is not ours
    if (ok)
        std::copy(buf, buf + kKeySize, key->begin());
    OPENSSL_cleanse(buf, sizeof buf);
    return ok;
}

// Writes a new key beside the final name, then links it into place, so a reader never sees
// a partial key and two processes starting together end up with the same one.
bool CreateKey(const std::string& path, Key* key) {
    KeyHolder fresh;
    if (RAND_bytes(fresh.key.data(), static_cast<int>(fresh.key.size())) != 1)
        return false;
    const std::string temp =
        path + ".new-" + std::to_string(CurrentPid()) + "-" + std::to_string(CurrentTid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, fresh.key.data(), fresh.key.size()) == static_cast<ssize_t>(fresh.key.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) {
        *key = fresh.key;
        return true;
    }
    bool missing = false;
    return written && ReadKey(path, key, &missing);  // another process made it first
}

bool MachineKey(Key* key) {
    const std::string folder = StateFolder();
    const std::string path = folder + "/machine.key";
    bool missing = false;
    if (ReadKey(path, key, &missing))
        return true;
    if (!missing)
        return false;
    return MakeFolders(folder) && CreateKey(path, key);
}

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

}  // namespace

std::optional<std::vector<uint8_t>> ProtectData(const std::vector<uint8_t>& plain) {
    if (plain.size() > kMaxData)
        return std::nullopt;
    KeyHolder holder;
    if (!MachineKey(&holder.key))
        return std::nullopt;

    std::vector<uint8_t> blob(kOverhead + plain.size());
    blob[0] = kVersion;
    uint8_t* nonce = blob.data() + 1;
    uint8_t* cipher = nonce + kNonceSize;
    uint8_t* tag = cipher + plain.size();
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return std::nullopt;

    uint8_t rest[kTagSize];  // GCM gives no further output
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, holder.key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, blob.data(), 1) != 1 ||  // version as AAD
        (!plain.empty() && EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(),
                                             static_cast<int>(plain.size())) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), rest, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) !=
            1) {
        return std::nullopt;
    }
    return blob;
}

std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob) {
    if (blob.size() < kOverhead || blob.size() - kOverhead > kMaxData || blob[0] != kVersion) {
        return std::nullopt;
    }
    KeyHolder holder;
    if (!MachineKey(&holder.key))
        return std::nullopt;

    const size_t size = blob.size() - kOverhead;
    const uint8_t* nonce = blob.data() + 1;
    const uint8_t* cipher = nonce + kNonceSize;
    std::array<uint8_t, kTagSize> tag{};
    std::copy(cipher + size, cipher + size + kTagSize, tag.begin());

    std::vector<uint8_t> plain(size);
    uint8_t rest[kTagSize];  // GCM gives no further output; keeps the pointer valid when empty
    CipherContext ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, holder.key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, blob.data(), 1) == 1 &&
        (size == 0 ||
         EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, static_cast<int>(size)) == 1) &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                            tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), rest, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace plat
