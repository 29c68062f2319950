// Data sealed as an earlier version of the data protection sealed it: AES-256-GCM with the
// machine key "machine.key" of the program's state folder, beside the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Seals `plain` the old way with the key file of `stateFolder`, made (32 random bytes) when it
// is missing.
std::vector<uint8_t> SealTheOldWay(const std::string& stateFolder,
                                   const std::vector<uint8_t>& plain);

}  // namespace testsupport
