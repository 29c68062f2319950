// Write-through moves and writes on Linux: the plain move, then fsync of the file and of the
// folders whose entries changed.
#include "platform/fs_durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"

namespace plat {
namespace fs {
namespace {

DWORD SyncToDisk(const std::string& native, bool folder) {
    // A folder needs O_DIRECTORY so that a non-folder path fails; a read-only descriptor is enough
    // for fsync.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return Win32FromErrno(errno);
    DWORD result = 0;
    // Some file systems cannot sync a folder; the rename is as durable as they make it.
    if (fsync(fd) != 0 && !(folder && (errno == EINVAL || errno == EROFS)))
        result = Win32FromErrno(errno);
    close(fd);
    return result;
}

DWORD SyncFoldersToDisk(const std::string& a, const std::string& b) {
    // Both entries changed in the parents of a and b; a shared parent is synced only once.
    const std::string first = ParentOf(a);
    const std::string second = ParentOf(b);
    if (const DWORD e = SyncToDisk(first, true))
        return e;
    return second == first ? 0 : SyncToDisk(second, true);
}

// Loops over short writes and retries on EINTR.
DWORD WriteAllToFd(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Win32FromErrno(errno);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

}  // namespace

// The file is synced under its new name, then both folders, so the removed entry and the new entry
// both reach the disk.
DWORD MoveWriteThrough(const Path& from, const Path& to) {
    if (const DWORD e = MoveReplace(from, to))
        return e;
    if (const DWORD e = SyncToDisk(to.native(), false))
        return e;
    return SyncFoldersToDisk(from.native(), to.native());
}

DWORD ReplaceWriteThrough(const Path& replaced, const Path& replacement, const Path& backup) {
    if (const DWORD e = ReplaceFile(replaced, replacement, backup))
        return e;
    if (const DWORD e = SyncToDisk(replaced.native(), false))
        return e;
    if (const DWORD e = SyncFoldersToDisk(replaced.native(), backup.native()))
        return e;
    // The replacement's old entry is gone from its folder, so that folder is synced last.
    return SyncToDisk(ParentOf(replacement.native()), true);
}

DWORD FlushFile(const Path& path) {
    return SyncToDisk(path.native(), false);
}

DWORD WriteAllFlushed(const Path& path, std::string_view data) {
    const std::string& native = path.native();
    struct stat st {};
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return kErrorAccessDenied;
    // The temporary name sits next to the target, e.g. "cfg.json.tmp42"; O_TRUNC reuses a leftover
    // from the same process id.
    const std::string temp = native + ".tmp" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)  // a new file: a missing name is a missing folder
        return errno == ENOENT ? kErrorPathNotFound : Win32FromErrno(errno);
    DWORD result = WriteAllToFd(fd, data);
    // The data reaches the disk before the rename, so the target name never points at unwritten
    // content.
    if (!result && fsync(fd) != 0)
        result = Win32FromErrno(errno);
    if (close(fd) != 0 && !result)
        result = Win32FromErrno(errno);
    if (!result && rename(temp.c_str(), native.c_str()) != 0)
        result = Win32FromErrno(errno);
    if (result) {
        unlink(temp.c_str());
        return result;
    }
    // The folder is synced so that the rename itself survives a crash.
    return SyncToDisk(ParentOf(native), true);
}

}  // namespace fs
}  // namespace plat
