#include "remote/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace SOUI {
namespace detail {

namespace {

// A folder (not a link) owned by this user, closed to everyone else.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string KitRuntimeDir() {
    std::string dir;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg == '/' && IsPrivateFolder(xdg))
        dir = std::string(xdg) + "/kit-windows";
    else
        dir = "/tmp/kit-windows-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    return IsPrivateFolder(dir) ? dir : "";
}

}  // namespace detail
}  // namespace SOUI
