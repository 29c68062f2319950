/*
 * Datagram socket over a non-blocking IPv4 descriptor. Calls try the system call and, on
 * would-block, wait in PollFor for the stored send or receive time-out, then retry. Addresses are
 * dotted IPv4 text converted by ToSockaddr. UdpSocket owns m_fd, which is -1 when closed; Open
 * creates it and Bind is optional. While no descriptor is open, the other calls fail with
 * kWsaENotSock, and LocalPort gives 0.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/errors.h"
#include "platform/net_udp.h"
#include "platform/thread.h"

namespace plat::net {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket has `events` or the scaled time is up: 0 ready, else an error.
DWORD PollFor(int fd, short events, DWORD ms) {
    // kInfinite skips the deadline; any other value goes through ScaledDuration. The deadline is
    // fixed once per call, so EINTR retries do not extend it.
    const bool forever = ms == kInfinite;
    const Clock::time_point deadline =
        forever ? Clock::time_point::max()
                : Clock::now() + std::chrono::duration_cast<Clock::duration>(ScaledDuration(ms));
    for (;;) {
        int waitMs = -1;
        if (!forever) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return kWsaETimedOut;
            // Rounded up so poll does not wake just before the deadline and spin: 0.3 ms left
            // waits 1 ms.
            const auto count = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            waitMs = count > INT_MAX ? INT_MAX : static_cast<int>(count);
        }
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, waitMs);
        if (n > 0)
            return 0;
        if (n < 0 && errno != EINTR)
            return WsaFromErrno(errno);
    }
}

// Only dotted IPv4 text converts. A host name or IPv6 text makes inet_pton fail, and callers then
// report kWsaEAddrNotAvail.
bool ToSockaddr(const std::string& address, uint16_t port, sockaddr_in* out) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return ::inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

}  // namespace

UdpSocket::~UdpSocket() {
    Close();
}

void UdpSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DWORD UdpSocket::Open() {
    Close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return WsaFromErrno(errno);
    m_fd = fd;
    return 0;
}

DWORD UdpSocket::Bind(const std::string& address, uint16_t port) {
    if (m_fd < 0)
        return kWsaENotSock;
    sockaddr_in local{};
    if (!ToSockaddr(address, port, &local))
        return kWsaEAddrNotAvail;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        return WsaFromErrno(errno);
    return 0;
}

// Gives 0 when no descriptor is open, when getsockname fails, or when the socket has no port yet
// because it was neither bound nor used to send.
uint16_t UdpSocket::LocalPort() const {
    if (m_fd < 0)
        return 0;
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

// The value is only stored, for the waits in SendTo. It needs an open socket, so set it after
// Open; Open does not reset it.
DWORD UdpSocket::SetSendTimeout(DWORD ms) {
    if (m_fd < 0)
        return kWsaENotSock;
    m_sendTimeout = ms;
    return 0;
}

DWORD UdpSocket::SetReceiveTimeout(DWORD ms) {
    if (m_fd < 0)
        return kWsaENotSock;
    m_receiveTimeout = ms;
    return 0;
}

// A negative size sends an empty datagram. When the send buffer is full it waits up to
// m_sendTimeout and retries, and each such wait gets the full time-out again.
DWORD UdpSocket::SendTo(const std::string& address, uint16_t port, const void* data, int size) {
    if (m_fd < 0)
        return kWsaENotSock;
    sockaddr_in peer{};
    if (!ToSockaddr(address, port, &peer))
        return kWsaEAddrNotAvail;
    for (;;) {
        const ssize_t n =
            ::sendto(m_fd, data, static_cast<size_t>(size < 0 ? 0 : size), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
        if (n >= 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return WsaFromErrno(errno);
        if (const DWORD err = PollFor(m_fd, POLLOUT, m_sendTimeout))
            return err;
    }
}

DWORD UdpSocket::ReceiveFrom(void* buffer, int size, int* received, std::string* fromAddress,
                             uint16_t* fromPort) {
    return ReceiveFromWithin(m_receiveTimeout, buffer, size, received, fromAddress, fromPort);
}

// Takes one datagram; the system cuts a longer one to size and drops the rest. The sender's
// address and port are written only when their pointers are given. ms bounds each wait separately,
// so a readiness wake followed by EAGAIN starts a new full wait.
DWORD UdpSocket::ReceiveFromWithin(DWORD ms, void* buffer, int size, int* received,
                                   std::string* fromAddress, uint16_t* fromPort) {
    *received = 0;
    if (m_fd < 0)
        return kWsaENotSock;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const ssize_t n = ::recvfrom(m_fd, buffer, static_cast<size_t>(size < 0 ? 0 : size), 0,
                                     reinterpret_cast<sockaddr*>(&peer), &length);
        if (n >= 0) {
            *received = static_cast<int>(n);
            if (fromAddress) {
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
                *fromAddress = text;
            }
            if (fromPort)
                *fromPort = ntohs(peer.sin_port);
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return WsaFromErrno(errno);
        if (const DWORD err = PollFor(m_fd, POLLIN, ms))
            return err;
    }
}

}  // namespace plat::net
