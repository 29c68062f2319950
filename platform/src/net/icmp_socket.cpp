/*
 * Wraps an IPv4 ICMP socket and hides whether it is raw or an unprivileged datagram ("ping")
 * socket. Open tries a raw socket and falls back to a ping socket. Receive makes a ping socket's
 * replies look like raw ones by putting a made-up 20-byte IPv4 header before them and writing back
 * the identifier the caller sent. That identifier is taken from each message SendTo sends, so
 * Receive relies on an earlier SendTo. Failures come back as Winsock-style codes, and interrupted
 * calls are retried.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "platform/errors.h"
#include "platform/net_icmp.h"
#include "platform/thread.h"

namespace plat::net {
namespace {

// The size of an IPv4 header without options.
constexpr int kIpHeaderSize = 20;
constexpr int kDefaultTtl = 64;

}  // namespace

IcmpSocket::~IcmpSocket() {
    Close();
}

void IcmpSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DWORD IcmpSocket::Open() {
    // Opening again closes the descriptor held before.
    Close();
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd >= 0) {
        m_fd = fd;
        m_raw = true;
        return 0;
    }
    // Kept because the fallback's own calls overwrite errno.
    const int rawError = errno;
    if (OpenPingSocket() == 0)
        return 0;
    // When both fail the raw socket's error is returned, with EPERM reported as EACCES.
    return WsaFromErrno(rawError == EPERM ? EACCES : rawError);
}

DWORD IcmpSocket::OpenPingSocket() {
    Close();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return WsaFromErrno(errno == EPERM ? EACCES : errno);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on));
    m_fd = fd;
    m_raw = false;
    return 0;
}

DWORD IcmpSocket::SendTo(uint32_t addressNetworkOrder, const void* data, int size) {
    // A negative size is reported as WSAENOTSOCK too.
    if (m_fd < 0 || size < 0)
        return 10038;  // WSAENOTSOCK
    // Bytes 4 and 5 of an echo message are its identifier; a message shorter than 6 bytes leaves
    // the last one kept.
    if (size >= 6)
        std::memcpy(m_lastId, static_cast<const uint8_t*>(data) + 4, 2);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = addressNetworkOrder;
    for (;;) {
        const ssize_t n = ::sendto(m_fd, data, static_cast<size_t>(size), 0,
                                   reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
        if (n >= 0)
            return 0;
        if (errno != EINTR)
            return WsaFromErrno(errno);
    }
}

DWORD IcmpSocket::WaitReadable(DWORD ms) {
    if (m_fd < 0)
        return 10038;
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a retry after EINTR waits only for the time left.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(ScaledDuration(ms));
    for (;;) {
        const auto left = deadline - Clock::now();
        // Rounded up, so 0.3 ms left polls for 1 ms rather than 0; no time left polls once without
        // waiting.
        const auto count = left <= Clock::duration::zero()
                               ? 0
                               : std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd p{m_fd, POLLIN, 0};
        // Clamped because poll takes an int.
        const int n = ::poll(&p, 1, count > INT_MAX ? INT_MAX : static_cast<int>(count));
        if (n > 0)
            return 0;
        if (n == 0)
            return kWsaETimedOut;
        if (errno != EINTR)
            return WsaFromErrno(errno);
    }
}

DWORD IcmpSocket::Available(int* bytes) {
    *bytes = 0;
    if (m_fd < 0)
        return 10038;
    // A raw socket's data already carries the IP header, so FIONREAD is the size Receive returns.
    if (m_raw) {
        int waiting = 0;
        if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
            return WsaFromErrno(errno);
        *bytes = waiting;
        return 0;
    }
    // A ping socket answers no FIONREAD: the next message is looked at instead.
    uint8_t packet[65536];
    // Without waiting: no message waiting is 0 bytes, not an error.
    const ssize_t n = ::recv(m_fd, packet, sizeof(packet), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : WsaFromErrno(errno);
    *bytes = n > 0 ? static_cast<int>(n) + kIpHeaderSize : 0;
    return 0;
}

DWORD IcmpSocket::Receive(void* buffer, int size, int* received) {
    *received = 0;
    if (m_fd < 0 || size < 0)
        return 10038;
    auto* out = static_cast<uint8_t*>(buffer);
    for (;;) {
        if (m_raw) {
            const ssize_t n = ::recv(m_fd, buffer, static_cast<size_t>(size), 0);
            // A raw socket delivers the IP header with the message, so the bytes are passed on as
            // they are.
            if (n >= 0) {
                *received = static_cast<int>(n);
                return 0;
            }
        } else {
            // A ping socket gives the ICMP message alone: read it behind room for a header.
            uint8_t packet[65536];
            char control[64] = {};
            iovec part{packet, sizeof(packet)};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            const ssize_t n = ::recvmsg(m_fd, &message, 0);
            if (n >= 0) {
                int ttl = kDefaultTtl;
                // If several IP_TTL messages come, the last one wins.
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                        std::memcpy(&ttl, CMSG_DATA(c), sizeof(ttl));
                }
                // The system matched the reply to this socket by the identifier it put on
                // the wire; give the caller the one it wrote.
                if (n >= 6)
                    std::memcpy(packet + 4, m_lastId, 2);
                uint8_t header[kIpHeaderSize] = {};
                // Version 4 and a header length of 5 32-bit words.
                header[0] = 0x45;
                const size_t total = static_cast<size_t>(n) + kIpHeaderSize;
                // Total length, big-endian: a 64-byte message gives 84, bytes 0x00 0x54.
                header[2] = static_cast<uint8_t>(total >> 8);
                header[3] = static_cast<uint8_t>(total & 0xff);
                // TTL in byte 8 and the protocol in byte 9; checksum and addresses stay zero.
                header[8] = static_cast<uint8_t>(ttl);
                header[9] = IPPROTO_ICMP;
                size_t copied = 0;
                const size_t room = static_cast<size_t>(size);
                // A buffer shorter than the header gets only the start of the header; the body is
                // cut to the room left, and the rest of the message is lost.
                const size_t head = room < sizeof(header) ? room : sizeof(header);
                std::memcpy(out, header, head);
                copied = head;
                const size_t body =
                    room - copied < static_cast<size_t>(n) ? room - copied : static_cast<size_t>(n);
                std::memcpy(out + copied, packet, body);
                *received = static_cast<int>(copied + body);
                return 0;
            }
        }
        // Reached by either path after a failed read; only EINTR reads again.
        if (errno == EINTR)
            continue;
        return WsaFromErrno(errno);
    }
}

}  // namespace plat::net
