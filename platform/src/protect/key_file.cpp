/*
 * Makes and keeps the 32-byte data-protection keys: random bytes from the loaded crypto library,
 * folders only the owner can enter, key files read without following links and created by writing
 * a temporary file and linking it into place, and a hexadecimal text form for stores that keep
 * text.
 */
#include "platform/src/protect/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/src/posix/crypto_library.h"
#include "platform/thread.h"

namespace plat::protect {

bool RandomKey(Key* key) {
    const crypto::CryptoApi* c = crypto::Crypto();
    return c && c->RAND_bytes(key->data(), static_cast<int>(key->size())) == 1;
}

bool MakeFolders(const std::string& folder) {
    // Creates each prefix that ends before a slash, then the whole path, and accepts folders that
    // already exist: "/a/b" tries "/a", then "/a/b".
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        if (::mkdir(folder.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool ReadKeyFile(const std::string& path, Key* key, bool* missing) {
    *missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return false;
    }
    // One byte more than a key is read, so a longer file reaches kKeySize + 1 and is refused.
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
    Wipe(buf, sizeof buf);
    return ok;
}

bool CreateKeyFile(const std::string& path, Key* key) {
    KeyHolder fresh;
    if (!RandomKey(&fresh.key))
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
    // link fails when the target already exists, so the first key linked is never replaced; the
    // temporary is removed either way.
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    if (linked) {
        *key = fresh.key;
        return true;
    }
    bool missing = false;
    // When the link fails, the key is read from whichever file now holds the path.
    return written && ReadKeyFile(path, key, &missing);  // another process made it first
}

std::string KeyToText(const Key& key) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : key) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

bool KeyFromText(const std::string& text, Key* key) {
    // Takes exactly 64 hex characters in either case, while KeyToText writes lowercase.
    if (text.size() != kKeySize * 2)
        return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < kKeySize; ++i) {
        const int high = value(text[2 * i]);
        const int low = value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*key)[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace plat::protect
