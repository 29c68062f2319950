// The named-mutex role on lock files: a name is owned while this process holds an exclusive
// flock on its file; the kernel lets it go when the process ends, as Windows closes the handle.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/process.h"

namespace plat {
namespace {

DWORD MakePrivateDir(const std::string& dir, bool mustBeOwnedByUs) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Win32FromErrno(errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return Win32FromErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return kErrorDirectory;
    if (mustBeOwnedByUs && (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)) {
        return kErrorAccessDenied;
    }
    return kErrorSuccess;
}

DWORD MakeDirs(const std::string& dir) {
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Win32FromErrno(errno);
    }
    return kErrorSuccess;
}

DWORD LockFolder(std::string* folder) {
    const std::string simDir = Config().simDir;
    if (!simDir.empty()) {
        std::string base = simDir;
        std::replace(base.begin(), base.end(), '\\', '/');
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        *folder = base + "/locks";
        return MakeDirs(*folder);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        *folder = std::string(runtime) + "/brimla-locks";
        return MakePrivateDir(*folder, true);
    }
    // /tmp is shared: the folder must be ours and closed to others.
    *folder = "/tmp/brimla-locks-" + std::to_string(::getuid());
    return MakePrivateDir(*folder, true);
}

std::string LockFileName(const std::wstring& name) {
    std::string file;
    for (const wchar_t c : name) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                           (c >= L'0' && c <= L'9') || c == L'.' || c == L'_' || c == L'-';
        file.push_back(plain ? static_cast<char>(c) : '_');
    }
    if (file.empty() || file.find_first_not_of('.') == std::string::npos)
        file.insert(0, "_");
    return file + ".lock";
}

DWORD LockPath(const std::wstring& name, std::string* path) {
    std::string folder;
    if (const DWORD err = LockFolder(&folder))
        return err;
    *path = folder + "/" + LockFileName(name);
    return kErrorSuccess;
}

// A claim that waits for the owner of another process to let the name go.
struct Waiter {
    bool cancelled = false;  // under Names::lock
};

// The lock files this process owns, with their descriptors, and the claims still waiting.
// Never destroyed: a waiting claim's thread may outlive the program's statics.
struct Names {
    std::mutex lock;
    std::map<std::string, int> held;
    std::map<std::string, std::shared_ptr<Waiter>> waiting;
};
Names& OwnNames() {
    static auto* names = new Names;
    return *names;
}

int OpenLockFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// flock without blocking: 0 when taken, else the errno (EWOULDBLOCK: another owner).
int TryLock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// The waiting claim's thread: blocks until the lock is ours (the kernel hands it over the
// moment the other owner lets it go), then keeps it unless the claim was given up meanwhile.
void WaitForName(const std::string& path, int fd, const std::shared_ptr<Waiter>& waiter) {
    int err = 0;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            err = errno;
            break;
        }
    }
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    const auto it = names.waiting.find(path);
    if (it != names.waiting.end() && it->second == waiter)
        names.waiting.erase(it);
    if (err != 0 || waiter->cancelled) {
        ::close(fd);
        return;
    }
    names.held[path] = fd;
}

}  // namespace

DWORD SingleInstance(const std::wstring& name) {
    std::string path;
    if (const DWORD err = LockPath(name, &path))
        return err;
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (names.held.count(path))
        return kErrorAlreadyExists;
    const int fd = OpenLockFile(path);
    if (fd < 0)
        return Win32FromErrno(errno);
    if (const int err = TryLock(fd)) {
        ::close(fd);
        return err == EWOULDBLOCK ? kErrorAlreadyExists : Win32FromErrno(err);
    }
    // Held until released or the process ends, as Windows keeps the mutex handle.
    names.held[path] = fd;
    return kErrorSuccess;
}

DWORD ClaimSingleInstance(const std::wstring& name) {
    std::string path;
    if (const DWORD err = LockPath(name, &path))
        return err;
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (names.held.count(path) || names.waiting.count(path))
        return kErrorSuccess;
    const int fd = OpenLockFile(path);
    if (fd < 0)
        return Win32FromErrno(errno);
    const int err = TryLock(fd);
    if (err == 0) {
        names.held[path] = fd;
        return kErrorSuccess;
    }
    if (err != EWOULDBLOCK) {
        ::close(fd);
        return Win32FromErrno(err);
    }
    auto waiter = std::make_shared<Waiter>();
    try {
        std::thread(WaitForName, path, fd, waiter).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        return kErrorNotEnoughMemory;
    }
    names.waiting[path] = std::move(waiter);
    return kErrorSuccess;
}

void ReleaseSingleInstance(const std::wstring& name) {
    std::string path;
    if (LockPath(name, &path) != 0)
        return;
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (const auto waiting = names.waiting.find(path); waiting != names.waiting.end()) {
        // The waiting thread lets the lock go as soon as it gets it.
        waiting->second->cancelled = true;
        names.waiting.erase(waiting);
    }
    const auto it = names.held.find(path);
    if (it == names.held.end())
        return;
    ::close(it->second);  // drops the lock
    names.held.erase(it);
}

}  // namespace plat
