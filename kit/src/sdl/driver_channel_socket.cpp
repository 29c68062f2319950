/*
 * Serves the driver channel over a Unix socket on POSIX. The constructor binds the socket and
 * starts a thread that accepts one connection at a time and answers each newline-ended line with
 * the handler's reply. RequestStop writes to the wake pipe, which ends the waits in Serve and
 * Talk. Stop joins the thread, then closes the listening socket and removes its file. The
 * destructor closes the wake pipe only after that.
 */
#include "sdl/driver_channel_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "remote/local_socket.h"

namespace SOUI {
namespace detail {

namespace {

// A command line longer than this ends the conversation.
constexpr size_t kMaxLine = 64 * 1024;

// The folder holding path: ours, a real folder, closed to everyone else.
bool FolderIsPrivate(const std::string& path, std::string* why) {
    // Examples: "/run/x/s" gives "/run/x", "/s" gives "/", and "s" gives ".". lstat makes a
    // symlink in the folder's place fail S_ISDIR.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = "no folder " + dir;
        return false;
    }
    // 077 covers every group and other permission bit, so any of them set rejects the folder.
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        *why = "folder " + dir + " is open to other users";
        return false;
    }
    return true;
}

}  // namespace

DriverChannelSocket::DriverChannelSocket(const std::string& path, Handler handler)
    : m_path(path), m_handler(std::move(handler)) {
    if (!Listen())
        return;
    // On failure everything Listen did is undone, so the object reports not listening and leaves
    // no socket file.
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        m_error = "no wake pipe";
        close(m_listenFd);
        m_listenFd = -1;
        m_listening = false;
        unlink(m_path.c_str());
        return;
    }
    m_serving = true;
    // m_serving turns false once Serve returns, whether it was stopped or its wait ended
    // otherwise.
    m_thread = std::thread([this] {
        Serve();
        m_serving = false;
    });
}

DriverChannelSocket::~DriverChannelSocket() {
    Stop();
    // Closed only after Stop has joined the thread, since the thread waits on m_wake[0].
    for (int& fd : m_wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

bool DriverChannelSocket::Listen() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is zeroed by the {} above, so a path strictly shorter than it keeps its terminating
    // zero.
    if (m_path.empty() || m_path.size() >= sizeof(addr.sun_path)) {
        m_error = "bad socket path";
        return false;
    }
    if (!FolderIsPrivate(m_path, &m_error))
        return false;
    // Only a socket left behind may be replaced, never another kind of file.
    struct stat st {};
    if (lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
            m_error = "path is taken";
            return false;
        }
        unlink(m_path.c_str());
    }
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = "no socket";
        return false;
    }
    // Mode 0600 is set right after bind. The backlog is 1 because only one peer is served at a
    // time.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(m_path.c_str(), 0600) != 0 || listen(fd, 1) != 0) {
        m_error = std::string("cannot listen: ") + std::strerror(errno);
        close(fd);
        unlink(m_path.c_str());
        return false;
    }
    m_listenFd = fd;
    m_listening = true;
    return true;
}

void DriverChannelSocket::RequestStop() {
    if (m_wake[1] >= 0) {
        const char b = 1;
        // One byte is enough to end the thread's wait; the result of the write is ignored.
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &b, 1);
    }
}

void DriverChannelSocket::Stop() {
    if (m_thread.joinable()) {
        RequestStop();
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
        m_listening = false;
        unlink(m_path.c_str());
    }
}

void DriverChannelSocket::Serve() {
    while (WaitReadableOrWoken(m_listenFd, m_wake[0]) == SocketWait::kReadable) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept does not end the loop; the next wait decides.
        if (fd < 0)
            continue;
        // A peer of another user is closed without any reply.
        if (PeerIsThisUser(fd))
            Talk(fd);
        close(fd);
    }
}

void DriverChannelSocket::Talk(int fd) {
    std::string pending;
    char buf[4096];
    while (WaitReadableOrWoken(fd, m_wake[0]) == SocketWait::kReadable) {
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed; any other error also ends the conversation.
        if (n <= 0)
            return;
        pending.append(buf, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // A line ending in CRLF is accepted like one ending in LF.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Each reply is fully written before the next line is handled, and a failed write ends
            // the conversation.
            if (!WriteAll(fd, m_handler(line) + "\n"))
                return;
        }
        // Only the unfinished remainder is measured: more than 64 KiB without a newline ends the
        // conversation, while many complete lines in one read are fine.
        if (pending.size() > kMaxLine)
            return;
    }
}

}  // namespace detail
}  // namespace SOUI
