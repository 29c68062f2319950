// The free space of a volume (GetDiskFreeSpaceExW role), for work that checks it has room
// before it writes (the update's unpacking).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/fs.h"
#include "platform/types.h"

namespace plat {
namespace fs {

// The bytes this user may still write on the volume that holds `folder` (an existing folder).
DWORD FreeSpace(const Path& folder, uint64_t* bytes);

// Tests: while set, FreeSpace reports at most this many bytes.
void SetFreeSpaceCapForTest(std::optional<uint64_t> bytes);

namespace detail {
// FreeSpace's answer under the test cap.
uint64_t CappedFreeSpace(uint64_t bytes);
}  // namespace detail

}  // namespace fs
}  // namespace plat
