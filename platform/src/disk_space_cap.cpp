#include <algorithm>
#include <atomic>

#include "platform/disk_space.h"

namespace plat {
namespace fs {
namespace {

// UINT64_MAX: no cap.
std::atomic<uint64_t> g_cap{UINT64_MAX};

}  // namespace

void SetFreeSpaceCapForTest(std::optional<uint64_t> bytes) {
    g_cap.store(bytes.value_or(UINT64_MAX));
}

namespace detail {

uint64_t CappedFreeSpace(uint64_t bytes) {
    return std::min(bytes, g_cap.load());
}

}  // namespace detail
}  // namespace fs
}  // namespace plat
