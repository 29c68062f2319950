/*
 * Windows-style file operations built on POSIX calls, each returning a Win32 error number instead
 * of errno. ErrorFor turns errno into those numbers and tells a missing file from a missing folder
 * by looking at the parent. A process-wide registry of (device, inode) pairs is filled by
 * OpenShared with denyDelete and emptied by File::Close. DeleteFile, MoveReplace, ReplaceFile,
 * WriteAll and DeleteTree consult it and refuse with a sharing violation, as Windows does for a
 * file opened without delete sharing; the hold is seen only within this process. Whole-file writes
 * go to a temporary file in the target's folder, which is then renamed over the target.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace plat {
namespace fs {
namespace {

// Files opened with denyDelete, by identity, with their open count.
class HeldFiles {
public:
    // Never destroyed: a file may be closed by another static object's destructor at exit
    // (the program's logger), after a function-local registry would be gone.
    static HeldFiles& Get() {
        static HeldFiles* const instance = new HeldFiles;
        return *instance;
    }
    // Counts opens per identity, so a file opened twice with denyDelete stays held until both
    // handles close.
    void Add(uint64_t dev, uint64_t ino) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_files[{dev, ino}];
    }
    // Removing an identity that is not registered does nothing; the entry goes only when its count
    // reaches zero.
    void Remove(uint64_t dev, uint64_t ino) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_files.find({dev, ino});
        if (it != m_files.end() && --it->second == 0)
            m_files.erase(it);
    }
    bool Contains(uint64_t dev, uint64_t ino) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files.count({dev, ino}) != 0;
    }
    bool Empty() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files.empty();
    }

private:
    std::mutex m_mutex;
    // Keyed by (st_dev, st_ino), so two paths or hard links to one file share an entry.
    std::map<std::pair<uint64_t, uint64_t>, int> m_files;
};

// Uses lstat, so a link is judged by its own identity, not by the file it points to; a path that
// cannot be stat'ed is never held.
bool IsHeld(const std::string& native) {
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0)
        return false;
    return HeldFiles::Get().Contains(st.st_dev, st.st_ino);
}

bool IsDirectory(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the last component after trailing slashes are stripped, e.g. "/d/sub/" gives "sub"; a name
// with no slash comes back whole.
std::string BaseName(const std::string& native) {
    std::string s = native;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Win32 number of a failed call on the path: a missing file is 2, a missing folder on the
// way is 3, as Windows tells them apart.
DWORD ErrorFor(int err, const std::string& native) {
    // Example: "/tmp/x" with /tmp present gives file-not-found, while "/tmp/none/x" gives
    // path-not-found because its parent "/tmp/none" is not a folder.
    if (err == ENOENT)
        return IsDirectory(ParentOf(native)) ? kErrorFileNotFound : kErrorPathNotFound;
    // ENOTDIR means some component was not a folder; if the full path is itself a plain file, a
    // folder was asked for where a file stands, so the folder-specific number is returned.
    if (err == ENOTDIR) {
        struct stat st {};
        const bool isFile = stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
        return isFile ? kErrorDirectory : kErrorPathNotFound;
    }
    if (err == EISDIR)
        return kErrorAccessDenied;
    return Win32FromErrno(err);
}

// Loops because write may store fewer bytes than asked; EINTR retries the same chunk, and 0 comes
// back once every byte is written.
DWORD WriteFd(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Win32FromErrno(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Creates a new temporary file next to the target; the umask applies to its mode.
int CreateTempNear(const std::string& target, mode_t mode, std::string* tempPath, int* err) {
    // Shared by all threads and calls, so names made in one process never repeat; the process id
    // keeps processes apart.
    static std::atomic<unsigned> counter{0};
    const std::string dir = ParentOf(target);
    // Example: target "/d/f.txt" in process 42 gives "/d/.f.txt.tmp42-0", then "-1" and so on.
    // Staying in the target's folder keeps the later rename on one file system.
    const std::string prefix = (dir == "/" ? "/" : dir + "/") + "." + BaseName(target) + ".tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempPath = prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes the open fail rather than reuse an existing name; only EEXIST moves on to
        // the next name, for up to 100 tries.
        const int fd = open(tempPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            *err = errno;
            return -1;
        }
    }
    *err = EEXIST;
    return -1;
}

// Copies a file's bytes and mode to a new file, then renames it over the destination.
DWORD CopyReplace(const std::string& from, const std::string& to) {
    std::string data;
    // The whole source is read into memory before the copy is written.
    if (const DWORD e = ReadAll(Path::FromNative(from), &data))
        return e;
    struct stat st {};
    // Keeps setuid, setgid and sticky along with the permission bits; 0666 when the source cannot
    // be stat'ed.
    const mode_t mode = stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    std::string temp;
    int err = 0;
    const int fd = CreateTempNear(to, mode, &temp, &err);
    if (fd < 0)
        return ErrorFor(err, to);
    DWORD result = WriteFd(fd, data.data(), data.size());
    // fchmod puts back the bits the umask removed at creation.
    if (!result && fchmod(fd, mode) != 0)
        result = Win32FromErrno(errno);
    if (close(fd) != 0 && !result)
        result = Win32FromErrno(errno);
    // The rename puts the copy in place in one step, so the destination never holds a partial
    // file.
    if (!result && rename(temp.c_str(), to.c_str()) != 0)
        result = ErrorFor(errno, to);
    // On any failure the temporary file is removed and the destination keeps its old content.
    if (result)
        unlink(temp.c_str());
    return result;
}

bool TreeHoldsHeldFile(const std::string& native) {
    // With nothing held, no tree walk is needed.
    if (HeldFiles::Get().Empty())
        return false;
    if (IsHeld(native))
        return true;
    // A link to a folder is removed itself: what it points to does not count.
    std::error_code ec;
    if (std::filesystem::is_symlink(native, ec))
        return false;
    // The iterator does not follow links to folders by default, so a held file reached only
    // through a link is not counted.
    std::filesystem::recursive_directory_iterator it(native, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (IsHeld(it->path().string()))
            return true;
    }
    return false;
}

}  // namespace

std::wstring ExePath() {
    // A configured override wins; it is read as native text and passed through Path so its
    // separators are mapped.
    const std::string over = Config().exePathOverride;
    if (!over.empty())
        return Utf8ToWide(Path::FromNative(over).native());
    std::string buf(PATH_MAX, '\0');
    // readlink adds no terminating zero, so the buffer is cut to the returned length; a failed
    // call gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0)
        return std::wstring();
    buf.resize(static_cast<size_t>(n));
    return Utf8ToWide(buf);
}

DWORD FinalPath(const std::wstring& path, std::wstring* out) {
    // With a null buffer realpath allocates the result, which is released with free after
    // conversion; every link, "." and ".." is resolved, and a missing path fails.
    char* resolved = ::realpath(Path(path).native().c_str(), nullptr);
    if (!resolved)
        return Win32FromErrno(errno);
    *out = Utf8ToWide(resolved);
    std::free(resolved);
    return kErrorSuccess;
}

DWORD SetCurrentDir(const Path& dir) {
    if (chdir(dir.native().c_str()) != 0)
        return ErrorFor(errno, dir.native());
    return 0;
}

// stat follows links, so a link counts as what it points to; a missing path is false for both
// kinds.
bool Exists(const Path& path, bool wantDir) {
    struct stat st {};
    if (stat(path.native().c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) == wantDir;
}

DWORD CreateDir(const Path& dir) {
    // The mode is 0777 less the umask. An existing name of any kind gives already-exists before
    // the errno mapping is consulted.
    if (mkdir(dir.native().c_str(), 0777) != 0) {
        if (errno == EEXIST)
            return kErrorAlreadyExists;
        return ErrorFor(errno, dir.native());
    }
    return 0;
}

// Creates each ancestor from the top down and treats an ancestor that is already a folder as
// success.
DWORD CreateDirs(const Path& dir) {
    const std::string& native = dir.native();
    if (native.empty())
        return kErrorPathNotFound;
    size_t pos = 0;
    while (true) {
        // The search starts after the current slash, so a leading '/' is never tried alone.
        // Example: "a//b" tries "a", skips "a/" because it ends in a slash, then tries "a//b".
        pos = native.find('/', pos + 1);
        const std::string prefix = native.substr(0, pos);
        if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0777) != 0) {
            if (errno != EEXIST)
                return ErrorFor(errno, prefix);
            // A file in the way: on the path it hides a folder, at the end it is the name.
            if (!IsDirectory(prefix)) {
                // A file at the last step means the target name is taken, so already-exists; a
                // file earlier on blocks the path, so path-not-found.
                return pos == std::string::npos ? kErrorAlreadyExists : kErrorPathNotFound;
            }
        }
        if (pos == std::string::npos)
            break;
    }
    return 0;
}

DWORD DeleteFile(const Path& path) {
    const std::string& native = path.native();
    struct stat st {};
    // lstat, so a link is deleted as a link even when it points to a folder.
    if (lstat(native.c_str(), &st) != 0)
        return ErrorFor(errno, native);
    // A real folder is refused with access denied rather than unlinked.
    if (S_ISDIR(st.st_mode))
        return kErrorAccessDenied;
    if (HeldFiles::Get().Contains(st.st_dev, st.st_ino))
        return kErrorSharingViolation;
    if (unlink(native.c_str()) != 0)
        return ErrorFor(errno, native);
    return 0;
}

DWORD MoveReplace(const Path& from, const Path& to) {
    const std::string& src = from.native();
    const std::string& dst = to.native();
    struct stat st {};
    if (lstat(src.c_str(), &st) != 0)
        return ErrorFor(errno, src);
    // A hold on either end refuses the move, since the destination would be deleted by the
    // replace.
    if (IsHeld(src) || IsHeld(dst))
        return kErrorSharingViolation;
    // A folder at the destination is never replaced.
    if (IsDirectory(dst))
        return kErrorAccessDenied;
    // Windows files carry no execute bit: a file that replaces another takes over its
    // permissions, so a replaced program stays runnable.
    struct stat old {};
    if (S_ISREG(st.st_mode) && stat(dst.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        chmod(src.c_str(), old.st_mode & 07777);
    // Within one file system rename replaces the destination in one step.
    if (rename(src.c_str(), dst.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return ErrorFor(errno, dst);
    // Folders are not copied across devices; only files fall back to copy and delete.
    if (S_ISDIR(st.st_mode))
        return kErrorNotSameDevice;
    // The source is unlinked only after the copy is in place, so a failed unlink leaves both files
    // rather than neither.
    if (const DWORD e = CopyReplace(src, dst))
        return e;
    if (unlink(src.c_str()) != 0)
        return ErrorFor(errno, src);
    return 0;
}

// Moves the replaced file to the backup name, then the replacement to the replaced name; if the
// second step fails, the backup is renamed back.
DWORD ReplaceFile(const Path& replaced, const Path& replacement, const Path& backup) {
    const std::string& dst = replaced.native();
    const std::string& src = replacement.native();
    const std::string& bak = backup.native();
    // The replaced file may be a link to a file; its permissions are those of the file.
    struct stat link {};
    struct stat old {};
    struct stat fresh {};
    if (lstat(dst.c_str(), &link) != 0)
        return ErrorFor(errno, dst);
    if (lstat(src.c_str(), &fresh) != 0)
        return ErrorFor(errno, src);
    const bool oldIsFile = stat(dst.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Only a plain file, or a link to one, may be replaced, and only by a plain file; a folder at
    // the backup name is refused.
    if ((!S_ISREG(link.st_mode) && !(S_ISLNK(link.st_mode) && oldIsFile)) ||
        !S_ISREG(fresh.st_mode) || IsDirectory(bak))
        return kErrorAccessDenied;
    if (IsHeld(dst) || IsHeld(src) || IsHeld(bak))
        return kErrorSharingViolation;
    // Renaming over the backup name replaces any file already there.
    if (rename(dst.c_str(), bak.c_str()) != 0)
        return ErrorFor(errno, bak);
    // The replacement takes the replaced file's permissions before the rename, as in MoveReplace.
    chmod(src.c_str(), old.st_mode & 07777);
    DWORD result = 0;
    if (rename(src.c_str(), dst.c_str()) != 0) {
        const int err = errno;
        // Across file systems the replacement is copied to the old name, and the source is then
        // unlinked.
        result = err == EXDEV ? CopyReplace(src, dst) : ErrorFor(err, dst);
        if (!result && unlink(src.c_str()) != 0) {
            result = Win32FromErrno(errno);
            // If the source cannot be removed, the copy is dropped, so the restore below leaves
            // the original under its name and the replacement where it was.
            unlink(dst.c_str());
        }
    }
    if (result) {
        // On failure the replacement's own permissions are restored and the backup comes back
        // under the replaced name.
        chmod(src.c_str(), fresh.st_mode & 07777);
        rename(bak.c_str(), dst.c_str());  // the replaced file back under its name
    }
    return result;
}

DWORD DeleteTree(const Path& path) {
    // "link/" would name the folder a link points to.
    std::string native = path.native();
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    struct stat st {};
    // remove_all reports no error for a missing path, so this check yields the missing-file or
    // missing-folder number instead.
    if (lstat(native.c_str(), &st) != 0)
        return ErrorFor(errno, native);
    if (TreeHoldsHeldFile(native))
        return kErrorSharingViolation;
    std::error_code ec;
    std::filesystem::remove_all(native, ec);
    if (ec)
        return ErrorFor(ec.value(), native);
    return 0;
}

DWORD List(const Path& dir, std::vector<DirEntry>* out) {
    out->clear();
    const std::string& native = dir.native();
    DIR* d = opendir(native.c_str());
    if (!d)
        return ErrorFor(errno, native);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // When the type is unknown or a link, stat on the full path decides, so a link to a folder
        // is listed as a folder.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            isDir = IsDirectory((native.empty() || native.back() == '/' ? native : native + "/") +
                                name);
        }
        out->push_back(DirEntry{Utf8ToWide(name), isDir});
    }
    closedir(d);
    return 0;
}

DWORD ReadAll(const Path& path, std::string* out) {
    out->clear();
    // Opened without denyDelete, so reading does not hold the file.
    File f;
    if (const DWORD e = OpenShared(path, OpenMode::kRead, false, &f))
        return e;
    char buf[65536];
    while (true) {
        size_t got = 0;
        // Reads 64 KiB at a time until a read returns zero bytes.
        if (const DWORD e = f.Read(buf, sizeof(buf), &got))
            return e;
        if (got == 0)
            break;
        out->append(buf, got);
    }
    return 0;
}

DWORD WriteAll(const Path& path, std::string_view data) {
    const std::string& native = path.native();
    struct stat st {};
    // stat follows links, so the folder check, the hold check and the kept mode all apply to the
    // file a link points to.
    const bool exists = stat(native.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return kErrorAccessDenied;
    if (exists && HeldFiles::Get().Contains(st.st_dev, st.st_ino))
        return kErrorSharingViolation;
    // A new file gets 0666 less the umask, like any created file; an existing one keeps its
    // permission bits.
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    std::string temp;
    int err = 0;
    const int fd = CreateTempNear(native, mode, &temp, &err);
    if (fd < 0)
        return ErrorFor(err, native);
    DWORD result = WriteFd(fd, data.data(), data.size());
    // fchmod runs only for an existing file, undoing the umask on its old bits.
    if (!result && exists && fchmod(fd, mode) != 0)
        result = Win32FromErrno(errno);
    if (close(fd) != 0 && !result)
        result = Win32FromErrno(errno);
    // The rename swaps the new content in at once, so readers see either the old file or the new
    // one.
    if (!result && rename(temp.c_str(), native.c_str()) != 0)
        result = ErrorFor(errno, native);
    if (result)
        unlink(temp.c_str());
    return result;
}

File::~File() {
    Close();
}

// The source gives up its descriptor and its hold, so its destructor neither closes the file nor
// lowers the registry count.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_held(std::exchange(other.m_held, false)),
      m_dev(other.m_dev),
      m_ino(other.m_ino) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_held = std::exchange(other.m_held, false);
        m_dev = other.m_dev;
        m_ino = other.m_ino;
    }
    return *this;
}

DWORD File::Write(const void* data, size_t size) {
    if (m_fd < 0)
        return kErrorInvalidHandle;
    return WriteFd(m_fd, static_cast<const char*>(data), size);
}

// Makes a single read: got may be less than size, and 0 means end of file.
DWORD File::Read(void* data, size_t size, size_t* got) {
    *got = 0;
    if (m_fd < 0)
        return kErrorInvalidHandle;
    while (true) {
        const ssize_t n = read(m_fd, data, size);
        if (n >= 0) {
            *got = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return Win32FromErrno(errno);
    }
}

DWORD File::Size(uint64_t* size) const {
    *size = 0;
    if (m_fd < 0)
        return kErrorInvalidHandle;
    struct stat st {};
    if (fstat(m_fd, &st) != 0)
        return Win32FromErrno(errno);
    *size = static_cast<uint64_t>(st.st_size);
    return 0;
}

// The registry entry is released before close, and only for a handle opened with denyDelete; a
// second Close does nothing.
void File::Close() {
    if (m_fd < 0)
        return;
    if (m_held)
        HeldFiles::Get().Remove(m_dev, m_ino);
    close(m_fd);
    m_fd = -1;
    m_held = false;
}

DWORD OpenShared(const Path& path, OpenMode mode, bool denyDelete, File* out) {
    // Closes any file the output already had, so reusing a File releases its old hold.
    out->Close();
    const std::string& native = path.native();
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::kRead:
            flags |= O_RDONLY;
            break;
        case OpenMode::kCreateAlways:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case OpenMode::kOpenAlways:
            flags |= O_RDWR | O_CREAT;
            break;
        case OpenMode::kAppend:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
    }
    // 0666 less the umask applies only when the open creates the file.
    const int fd = open(native.c_str(), flags, 0666);
    if (fd < 0)
        return ErrorFor(errno, native);
    struct stat st {};
    // open with O_RDONLY succeeds on folders, so fstat refuses them afterwards.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return kErrorAccessDenied;
    }
    out->m_fd = fd;
    out->m_dev = st.st_dev;
    out->m_ino = st.st_ino;
    // The hold is keyed by the opened file's identity, so it follows the file through renames and
    // covers every hard link to it.
    if (denyDelete) {
        HeldFiles::Get().Add(out->m_dev, out->m_ino);
        out->m_held = true;
    }
    return 0;
}

DWORD OpenRegularFile(const Path& path, File* out) {
    out->Close();
    const std::string& native = path.native();
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return ErrorFor(errno, native);
    struct stat st {};
    // Only plain files pass; devices, folders and FIFOs are refused.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kErrorAccessDenied;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out->m_fd = fd;
    out->m_dev = st.st_dev;
    out->m_ino = st.st_ino;
    // m_held stays false from the Close above, so this handle never holds its file.
    return 0;
}

}  // namespace fs
}  // namespace plat
