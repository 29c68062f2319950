/*
 * Reports how many bytes of a folder's volume are free for this caller, by GetDiskFreeSpaceExW,
 * passing the count through detail::CappedFreeSpace.
 */
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include "platform/disk_space.h"

namespace plat {
namespace fs {

DWORD FreeSpace(const Path& folder, uint64_t* bytes) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(win32::Wide(folder.native()).c_str(), &available, nullptr, nullptr))
        return ::GetLastError();
    *bytes = detail::CappedFreeSpace(available.QuadPart);
    return 0;
}

}  // namespace fs
}  // namespace plat
