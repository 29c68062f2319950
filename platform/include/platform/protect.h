// Data protection (the DPAPI role): data sealed for this user.
//
// Blobs are AES-256-GCM with a random 32-byte key of the user's, kept outside the program
// folder: in the desktop's secret service (through libsecret, opened on first use) where one
// runs, else in the file "data-protection.key" of the user's data folder
// (Config().userDataDir, else $XDG_DATA_HOME/brimla, else ~/.local/share/brimla), made on
// first use with mode 0600 (the folders it makes, 0700). A copied program folder therefore
// opens nothing for another user. A blob is one byte naming where its key is kept, a random
// 12-byte nonce, the ciphertext and the 16-byte tag. A changed blob, or one sealed with
// another key, does not open.
//
// Blobs an earlier version sealed with a machine key kept in the program's state folder
// ("machine.key") still open, once, so that the caller seals the data again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace plat {

// Why a blob did not open.
struct UnprotectError {
    // The key could not be read this time (no session bus, the keyring away or locked, a
    // failed look-up, the key file missing): the blob may open in a later run.
    bool keyUnavailable = false;
    DWORD code = 0;  // the system's error number, where it gives one
};

// Seals `plain`; std::nullopt when no key can be read or made.
std::optional<std::vector<uint8_t>> ProtectData(const std::vector<uint8_t>& plain);

// Opens a blob made by ProtectData; std::nullopt when it is malformed, changed, sealed with
// another key, or the key is missing (*error, may be null, says which). *sealAgain (may be
// null) is set when the blob opened but is in an earlier version's form: the caller should
// seal the data again and keep the new blob (CRYPT_I_NEW_PROTECTION_REQUIRED role).
std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob,
                                                  bool* sealAgain = nullptr,
                                                  UnprotectError* error = nullptr);

}  // namespace plat
