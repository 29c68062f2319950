// The data-protection keys: 32 random bytes, wiped when they go out of scope, and the files
// that hold them (readable by the owner only).
#pragma once

#include <string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::protect {

constexpr size_t kKeySize = 32;
using Key = std::array<uint8_t, kKeySize>;

// Zeroes secret bytes in a way the compiler keeps.
inline void Wipe(void* data, size_t size) {
    explicit_bzero(data, size);
}

struct KeyHolder {
    Key key{};
    KeyHolder() = default;
    ~KeyHolder() { Wipe(key.data(), key.size()); }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
};

bool RandomKey(Key* key);

// The folder and its missing parents; those it makes are 0700.
bool MakeFolders(const std::string& folder);

// Reads a key file of exactly kKeySize bytes (a symbolic link is not followed). *missing when
// there is no such file.
bool ReadKeyFile(const std::string& path, Key* key, bool* missing);

// Makes a new key file (0600) unless there is one, without a race: the key is written beside
// it and linked into place, so a reader never sees a partial key and two processes making it
// together both end up with the one that was linked first. That key is in *key.
bool CreateKeyFile(const std::string& path, Key* key);

// Key text for a store that keeps text (hexadecimal), and back; false for a text that is no
// key.
std::string KeyToText(const Key& key);
bool KeyFromText(const std::string& text, Key* key);

}  // namespace plat::protect
