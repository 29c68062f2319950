/*
 * Blocking-style TCP over non-blocking sockets, plus IPv4 name lookup. Each call tries the system
 * call first; on would-block it polls until a deadline taken from the caller's time-out, then
 * retries. Errors come back as Winsock-style numbers through WsaFromErrno. TcpClient owns one
 * descriptor in m_fd, which is -1 when closed. Connect closes any earlier descriptor, and SendAll
 * and Receive return kWsaENotConn until a Connect succeeds.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/errors.h"
#include "platform/net_tcp.h"
#include "platform/thread.h"

namespace plat::net {
namespace {

using Clock = std::chrono::steady_clock;

// Real deadline of a network time-out; Clock::time_point::max() for kInfinite.
Clock::time_point DeadlineAfter(DWORD timeoutMs) {
    if (timeoutMs == kInfinite) {
        // WaitFor treats this value as no limit and polls with -1 instead of computing a remaining
        // time.
        return Clock::time_point::max();
    }
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(NetworkDuration(timeoutMs));
}

// Waits for `events` on the socket until the deadline: 0 ready, else a socket error number.
DWORD WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        int waitMs = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return kWsaETimedOut;
            }
            // Rounded up so poll never wakes a fraction early and spins: 1.2 ms left waits 2 ms.
            // Longer waits are clamped to INT_MAX, and the loop then waits again for the rest.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            waitMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, waitMs);
        if (n > 0) {
            return 0;  // errors and hang-ups show in the call that follows
        }
        // EINTR and a poll time-out (n == 0) both loop; the next pass recomputes what is left and
        // returns kWsaETimedOut once the deadline has passed.
        if (n < 0 && errno != EINTR) {
            return WsaFromErrno(errno);
        }
    }
}

// A write to a connection the peer has closed counts as a reset.
DWORD SocketError(int err) {
    return WsaFromErrno(err == EPIPE ? ECONNRESET : err);
}

}  // namespace

DWORD ResolveIPv4(const std::string& host, std::string* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
        // Only EAI_SYSTEM carries an errno worth reporting; every other failure, or an empty list,
        // reads as host not found. On success only the first IPv4 result is used.
        return rc == EAI_SYSTEM ? WsaFromErrno(errno) : kWsaHostNotFound;
    }
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    ::freeaddrinfo(found);
    *address = text;
    return 0;
}

TcpClient::~TcpClient() {
    Close();
}

void TcpClient::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DWORD TcpClient::Connect(const std::string& host, uint16_t port, DWORD timeoutMs) {
    Close();
    // The deadline is set before the lookup, so time spent resolving shortens the connect wait;
    // the lookup itself is not bounded by it.
    const Clock::time_point deadline = DeadlineAfter(timeoutMs);
    std::string address;
    if (const DWORD err = ResolveIPv4(host, &address)) {
        return err;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return WsaFromErrno(errno);
    }
    m_fd = fd;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        if (errno != EINPROGRESS) {
            const DWORD err = WsaFromErrno(errno);
            Close();
            return err;
        }
        // Writability only says the attempt ended; whether it succeeded is read from SO_ERROR
        // below.
        if (const DWORD err = WaitFor(fd, POLLOUT, deadline)) {
            Close();
            return err;
        }
        int soError = 0;
        socklen_t length = sizeof(soError);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) {
            soError = errno;
        }
        if (soError != 0) {
            Close();
            return WsaFromErrno(soError);
        }
    }
    return 0;
}

// Each wait for buffer room gets a fresh deadline of timeoutMs, so the time-out bounds every
// stall, not the whole send. MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE; that
// is reported as a reset, as is a send that returns 0.
DWORD TcpClient::SendAll(std::string_view data, DWORD timeoutMs) {
    if (m_fd < 0) {
        return kWsaENotConn;
    }
    while (!data.empty()) {
        const ssize_t n = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const DWORD err = WaitFor(m_fd, POLLOUT, DeadlineAfter(timeoutMs))) {
                return err;
            }
            continue;
        }
        return SocketError(n < 0 ? errno : ECONNRESET);
    }
    return 0;
}

DWORD TcpClient::Receive(char* buffer, int size, int* received, DWORD timeoutMs) {
    *received = 0;
    if (m_fd < 0) {
        return kWsaENotConn;
    }
    if (size <= 0) {
        return 0;
    }
    const Clock::time_point deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        // Returns after the first recv that succeeds, with up to size bytes; a closed connection
        // gives success with *received 0. One deadline covers all the waits of the call.
        const ssize_t n = ::recv(m_fd, buffer, static_cast<std::size_t>(size), 0);
        if (n >= 0) {
            *received = static_cast<int>(n);
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return WsaFromErrno(errno);
        }
        if (const DWORD err = WaitFor(m_fd, POLLIN, deadline)) {
            return err;
        }
    }
}

}  // namespace plat::net
