/*
 * Serves and sends window calls over Unix sockets in a per-user folder. The server claims a slot
 * by holding an flock on its lock file, then binds that slot's socket. A thread answers one
 * connection at a time: it checks the peer's user, reads one request line, runs the handler on the
 * UI thread through the core, and writes "found result". SendRemoteRequest connects to the slot of
 * the handle, writes one line and parses the reply line the same way.
 */
#include "remote/remote_windows.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "loop/msg_core.h"
#include "remote/local_socket.h"
#include "remote/runtime_dir.h"

namespace SOUI {
namespace detail {

namespace {

constexpr int kReadTimeoutMs = 2000;

std::string SlotPath(const std::string& dir, uint32_t slot, const char* ext) {
    return dir + "/w" + std::to_string(slot) + ext;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // The path needs room for its terminating NUL, which the memset already supplies.
    if (path.size() >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

// For example, 1500 ms becomes 1 s and 500000 us; both reads and writes stop waiting after this
// time.
void SetTimeouts(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

// Reads up to a newline (not included); false on error, timeout or overlong input.
bool ReadLine(int fd, std::string* line) {
    line->clear();
    char ch = 0;
    while (line->size() <= kMaxRemoteLine) {
        // Reads one byte at a time, so nothing past the newline is taken from the socket.
        const ssize_t n = recv(fd, &ch, 1, 0);
        if (n != 1)
            return false;
        if (ch == '\n')
            return true;
        line->push_back(ch);
    }
    return false;
}

}  // namespace

RemoteWindowServer::RemoteWindowServer(std::shared_ptr<MsgCore> core, Handler handler)
    : m_core(std::move(core)), m_handler(std::move(handler)) {
    const std::string dir = KitRuntimeDir();
    // Without a folder or a wake pipe, no slot is claimed and no thread starts; Slot() then stays
    // 0.
    if (dir.empty() || pipe2(m_wake, O_CLOEXEC) != 0)
        return;
    if (!Claim(dir))
        return;
    m_thread = std::thread([this] { Serve(); });
}

RemoteWindowServer::~RemoteWindowServer() {
    Stop();
    for (int fd : m_wake)
        if (fd >= 0)
            close(fd);
}

void RemoteWindowServer::Stop() {
    // The wake byte ends Serve's wait; the thread is joined before the listening socket is closed,
    // so Serve never uses a closed descriptor.
    if (m_thread.joinable()) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &b, 1);
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        unlink(m_socketPath.c_str());
        close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_lockFd >= 0) {
        close(m_lockFd);  // releases the slot
        m_lockFd = -1;
    }
}

bool RemoteWindowServer::Claim(const std::string& dir) {
    // Starting from the process id spreads processes over the slots: pid 5000 gives start 906 and
    // first tries slot 907. Slots run from 1 to kMaxHandleSlot, 0 meaning none.
    const uint32_t start = static_cast<uint32_t>(getpid()) % kMaxHandleSlot;
    for (uint32_t i = 0; i < kMaxHandleSlot; ++i) {
        const uint32_t slot = (start + i) % kMaxHandleSlot + 1;
        const std::string lockPath = SlotPath(dir, slot, ".lock");
        const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0)
            continue;
        // A non-blocking exclusive lock is held by another live process; the kernel drops the lock
        // of a process that dies.
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            close(lockFd);
            continue;
        }
        // The slot is ours: a socket left by a process that died goes.
        const std::string path = SlotPath(dir, slot, ".sock");
        sockaddr_un addr{};
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || !MakeAddress(path, &addr)) {
            if (fd >= 0)
                close(fd);
            close(lockFd);
            return false;
        }
        // Only the lock holder removes the old socket file, so a running process's socket is never
        // taken.
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0) {
            close(fd);
            close(lockFd);
            continue;
        }
        m_lockFd = lockFd;
        m_listenFd = fd;
        m_socketPath = path;
        m_slot = slot;
        return true;
    }
    return false;
}

void RemoteWindowServer::Serve() {
    // Stops on a wake-up or a failed poll; a failed accept just waits again.
    while (WaitReadableOrWoken(m_listenFd, m_wake[0]) == SocketWait::kReadable) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Answer(fd);
        close(fd);
    }
}

void RemoteWindowServer::Answer(int fd) {
    SetTimeouts(fd, kReadTimeoutMs);
    std::string line;
    RemoteRequest request;
    // Requests for handles of another slot are dropped without a reply, as are peers of another
    // user and malformed lines.
    if (!PeerIsThisUser(fd) || !ReadLine(fd, &line) || !RemoteRequest::Decode(line, &request) ||
        HandleSlot(request.hwnd) != m_slot)
        return;
    RemoteReply reply;
    m_core->Invoke([&]() -> LRESULT {
        reply = m_handler(request);
        return 0;
    });
    // For example, found with result 1 is sent as "1 1".
    WriteAll(fd, std::string(reply.found ? "1 " : "0 ") + std::to_string(reply.result) + "\n");
}

bool SendRemoteRequest(const RemoteRequest& request, int timeoutMs, RemoteReply* reply) {
    const uint32_t slot = HandleSlot(request.hwnd);
    // Rejects handles whose slot is outside 1 to kMaxHandleSlot before any path is built.
    if (slot == 0 || slot > kMaxHandleSlot)
        return false;
    const std::string dir = KitRuntimeDir();
    sockaddr_un addr{};
    if (dir.empty() || !MakeAddress(SlotPath(dir, slot, ".sock"), &addr))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    SetTimeouts(fd, timeoutMs);
    std::string line;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
                    PeerIsThisUser(fd) && WriteAll(fd, request.Encode() + "\n") &&
                    ReadLine(fd, &line);
    close(fd);
    if (!ok)
        return false;
    RemoteReply r;
    long long result = 0;
    int found = 0;
    int used = 0;
    // The reply must be exactly two numbers with nothing after them.
    if (std::sscanf(line.c_str(), "%d %lld%n", &found, &result, &used) != 2 ||
        static_cast<size_t>(used) != line.size())
        return false;
    r.found = found == 1;
    r.result = static_cast<LRESULT>(result);
    if (reply)
        *reply = r;
    // A well-formed reply with found 0 still fills *reply, but returns false.
    return r.found;
}

}  // namespace detail
}  // namespace SOUI
