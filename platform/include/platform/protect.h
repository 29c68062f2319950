// Data protection (the DPAPI role): data sealed for this machine's user.
//
// Blobs are AES-256-GCM with a random 32-byte machine key kept in the state folder
// (Config().simDir, else <program folder>/.platform-sim/) as "machine.key", created on first
// use with mode 0600 (the folder, when created, 0700). A blob is one version byte, a random
// 12-byte nonce, the ciphertext and the 16-byte tag. A changed blob, or one sealed with
// another key, does not open.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plat {

// Seals `plain`; std::nullopt when the key cannot be read or made.
std::optional<std::vector<uint8_t>> ProtectData(const std::vector<uint8_t>& plain);

// Opens a blob made by ProtectData; std::nullopt when it is malformed, changed, sealed with
// another key, or the key is missing.
std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob);

}  // namespace plat
