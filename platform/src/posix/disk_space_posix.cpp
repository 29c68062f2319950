#include <sys/statvfs.h>

#include <cerrno>

#include "platform/disk_space.h"
#include "platform/errors.h"

namespace plat {
namespace fs {

DWORD FreeSpace(const Path& folder, uint64_t* bytes) {
    struct statvfs st {};
    if (statvfs(folder.native().c_str(), &st) != 0)
        return Win32FromErrno(errno);
    // The blocks an unprivileged writer may use, as Windows reports the caller's quota.
    *bytes = detail::CappedFreeSpace(static_cast<uint64_t>(st.f_bavail) * st.f_frsize);
    return 0;
}

}  // namespace fs
}  // namespace plat
