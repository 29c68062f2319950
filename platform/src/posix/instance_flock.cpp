// The named-mutex role on lock files: a name is owned while this process holds an exclusive
// flock on its file; the kernel lets it go when the process ends, as Windows closes the handle.
// In the simulation a name another account made first is judged by its owner, and the private
// namespace by what the simulated system does with it, as on Windows: another account's global
// object holds the name where the names live in the global namespace only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/src/instance_owner.h"
#include "platform/src/sim/instance_names.h"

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

// The claim file beside a name's lock file: a restarted process holds it from before it looks
// at the name until it owns the name, and a start that finds the name free but the claim held
// leaves the name to the claim. So the name never passes to a third process between its old
// owner and the restarted one.
std::string ClaimPath(const std::string& path) {
    return path + ".claim";
}

// The lock files this process owns, with their descriptors. Never destroyed.
struct Names {
    std::mutex lock;
    std::map<std::string, int> held;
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

// Closes a descriptor when it goes (the lock on it goes with it).
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

using Clock = std::chrono::steady_clock;

// Polls TryLock on the descriptor until it is taken or the deadline has passed: 0, the errno
// of a failure, or EWOULDBLOCK at the end of the time.
int LockBy(int fd, Clock::time_point deadline) {
    for (;;) {
        const int err = TryLock(fd);
        if (err != EWOULDBLOCK || Clock::now() >= deadline)
            return err;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// True when the process has ended (it is left for WaitProcess to reap).
bool ProcessEnded(ProcessId pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return errno == ECHILD;  // not a child of ours (any more)
    }
    return info.si_pid == static_cast<pid_t>(pid);
}

// What the simulation says of a global name before its lock file is looked at.
enum class Taken {
    kNo,              // no object there (or outside the simulation): the lock file decides
    kAnotherStart,    // another elevated start holds it (its owner is this program's)
    kAnotherAccount,  // another account's object, or one whose owner cannot be read: held
};

// Another account's object is noted; it holds the name unless the names live in the private
// namespace, where the lock file stands for the name and the global twin is passed over.
Taken TakenFirst(const std::wstring& name) {
    if (Config().simDir.empty())
        return Taken::kNo;
    const std::optional<std::wstring> owner = simnames::TakenFirstBy(name);
    if (!owner)
        return Taken::kNo;
    if (IsOurOwner(*owner))
        return Taken::kAnotherStart;
    NoteForeignName(name, *owner);
    return simnames::NamesInNamespace() ? Taken::kNo : Taken::kAnotherAccount;
}

}  // namespace

DWORD SingleInstance(const std::wstring& name, bool* anotherAccount) {
    if (anotherAccount)
        *anotherAccount = false;
    std::string path;
    if (const DWORD err = LockPath(name, &path))
        return err;
    if (const Taken taken = TakenFirst(name); taken != Taken::kNo) {
        if (anotherAccount)
            *anotherAccount = taken == Taken::kAnotherAccount;
        return kErrorAlreadyExists;
    }
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    if (names.held.count(path))
        return kErrorAlreadyExists;
    Descriptor fd(OpenLockFile(path));
    if (fd.Get() < 0)
        return Win32FromErrno(errno);
    if (const int err = TryLock(fd.Get()))
        return err == EWOULDBLOCK ? kErrorAlreadyExists : Win32FromErrno(err);
    // Free, unless a restarted process claimed it while its old owner ended.
    const Descriptor claim(OpenLockFile(ClaimPath(path)));
    if (claim.Get() < 0)
        return Win32FromErrno(errno);
    if (const int err = TryLock(claim.Get()))
        return err == EWOULDBLOCK ? kErrorAlreadyExists : Win32FromErrno(err);
    // Held until released or the process ends, as Windows keeps the mutex handle.
    names.held[path] = fd.Release();
    return kErrorSuccess;
}

DWORD ClaimSingleInstance(const std::wstring& name, DWORD ms) {
    std::string path;
    if (const DWORD err = LockPath(name, &path))
        return err;
    Names& names = OwnNames();
    {
        std::lock_guard<std::mutex> guard(names.lock);
        if (names.held.count(path))
            return kErrorSuccess;
    }
    // Real time: the wait is for another process to end.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const Taken taken = TakenFirst(name);
        if (taken == Taken::kNo)
            break;
        // Another account's object is no owner that lets the name go.
        if (taken == Taken::kAnotherAccount || Clock::now() >= deadline)
            return kErrorAlreadyExists;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The claim first: from here on no other start takes the name.
    const Descriptor claim(OpenLockFile(ClaimPath(path)));
    if (claim.Get() < 0)
        return Win32FromErrno(errno);
    if (const int err = LockBy(claim.Get(), deadline))
        return err == EWOULDBLOCK ? kErrorAlreadyExists : Win32FromErrno(err);
    Descriptor fd(OpenLockFile(path));
    if (fd.Get() < 0)
        return Win32FromErrno(errno);
    if (const int err = LockBy(fd.Get(), deadline))
        return err == EWOULDBLOCK ? kErrorAlreadyExists : Win32FromErrno(err);
    std::lock_guard<std::mutex> guard(names.lock);
    names.held[path] = fd.Release();
    return kErrorSuccess;
}

DWORD HandOverSingleInstance(const std::wstring& name, ProcessId successor, DWORD ms) {
    std::string path;
    if (const DWORD err = LockPath(name, &path))
        return err;
    {
        Names& names = OwnNames();
        std::lock_guard<std::mutex> guard(names.lock);
        if (!names.held.count(path))
            return kErrorSuccess;  // nothing to hand over
    }
    const Descriptor claim(OpenLockFile(ClaimPath(path)));
    if (claim.Get() < 0)
        return Win32FromErrno(errno);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int err = TryLock(claim.Get());
        if (err == EWOULDBLOCK)
            return kErrorSuccess;  // the successor's claim is in
        if (err != 0)
            return Win32FromErrno(err);
        ::flock(claim.Get(), LOCK_UN);
        if (ProcessEnded(successor))
            return kErrorNoData;
        if (Clock::now() >= deadline)
            return kWaitTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ReleaseSingleInstance(const std::wstring& name) {
    std::string path;
    if (LockPath(name, &path) != 0)
        return;
    Names& names = OwnNames();
    std::lock_guard<std::mutex> guard(names.lock);
    const auto it = names.held.find(path);
    if (it == names.held.end())
        return;
    ::close(it->second);  // drops the lock
    names.held.erase(it);
}

}  // namespace plat
