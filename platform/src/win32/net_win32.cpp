// Sockets through Winsock: UDP and TCP clients with scaled time-outs (select), IPv4 address
// text and name resolution, raw ICMP. Errors are the WSA numbers the calls report.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <mswsock.h>

#include <mutex>

#include "platform/errors.h"
#include "platform/net_addr.h"
#include "platform/net_icmp.h"
#include "platform/net_tcp.h"
#include "platform/net_udp.h"

namespace plat::net {
namespace {

// Runs WSAStartup once per process, on the first socket open or name lookup. std::call_once makes
// concurrent first callers wait for that single start, and later calls return at once.
void StartWinsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Turns the int the layer keeps back into the SOCKET that Winsock calls take. It is the reverse of
// the cast in OpenSocket.
SOCKET S(int fd) {
    return static_cast<SOCKET>(fd);
}

// Gives the WSA error of the latest failing Winsock call on this thread, as the DWORD that every
// function here returns.
DWORD LastError() {
    return static_cast<DWORD>(::WSAGetLastError());
}

// Opens a socket; the layer keeps it as an int (Windows socket values are small).
DWORD OpenSocket(int type, int protocol, int* fd) {
    // Winsock must be started before socket() can succeed. On failure *fd is left as it was.
    StartWinsock();
    const SOCKET s = ::socket(AF_INET, type, protocol);
    if (s == INVALID_SOCKET)
        return LastError();
    *fd = static_cast<int>(s);
    return 0;
}

// -1 marks a closed socket, so closing twice does nothing. Open, Close and the destructors can all
// call this without checking first.
void CloseSocket(int* fd) {
    if (*fd >= 0) {
        ::closesocket(S(*fd));
        *fd = -1;
    }
}

// Waits until the socket can be read (or written) within `ms` scaled milliseconds.
DWORD WaitFor(int fd, bool write, DWORD ms) {
    // The socket goes into both the read or write set and the exception set. A failing
    // non-blocking connect is reported through exceptfds, so a failure also ends the wait; Connect
    // then reads SO_ERROR to tell success from failure.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(S(fd), &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(S(fd), &failed);
    timeval limit{};
    const DWORD real = win32::ScaledMs(ms);
    // Splits the scaled milliseconds into select's parts: a real value of 2500 gives tv_sec 2 and
    // tv_usec 500000.
    limit.tv_sec = static_cast<long>(real / 1000);
    limit.tv_usec = static_cast<long>(real % 1000) * 1000;
    // Winsock ignores select's first argument. The infinite check uses the unscaled `ms`, so
    // kInfinite waits without a limit.
    const int n = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &failed,
                           ms == kInfinite ? nullptr : &limit);
    if (n < 0)
        return LastError();
    // A count of 0 means no socket became ready within the limit. A positive count means ready or
    // failed; any failure then comes from the next call on the socket.
    return n == 0 ? kWsaETimedOut : 0;
}

// Accepts only dotted IPv4 text, so a host name makes this return false; Connect resolves names
// first. The port is stored in network order.
bool ToSockaddr(const std::string& address, uint16_t port, sockaddr_in* out) {
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return ::inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

}  // namespace

// Returns 1 or 0 as inet_pton does. *address is in network byte order and is left unchanged on
// failure.
int InetPton4(const std::string& text, uint32_t* address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return 0;
    *address = parsed.s_addr;
    return 1;
}

std::string InetNtop4(uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    // Gives an empty string when the conversion fails.
    return ::inet_ntop(AF_INET, &value, text, sizeof text) ? std::string(text) : std::string();
}

DWORD ResolveIPv4(const std::string& host, std::string* address) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // The stream hint keeps getaddrinfo from listing each address once per socket type. Only the
    // first result is used.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        if (found)
            ::freeaddrinfo(found);
        // Both success with no results and EAI_NONAME become kWsaHostNotFound; any other
        // getaddrinfo code is returned as it is.
        return rc == 0 || rc == EAI_NONAME ? kWsaHostNotFound : static_cast<DWORD>(rc);
    }
    // The AF_INET hint means every result's ai_addr is a sockaddr_in.
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    *address = InetNtop4(in->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return 0;
}

// --- UDP ------------------------------------------------------------------------------

UdpSocket::~UdpSocket() {
    Close();
}

void UdpSocket::Close() {
    CloseSocket(&m_fd);
}

DWORD UdpSocket::Open() {
    // Any earlier socket is closed first, so calling Open again does not leak the old one.
    Close();
    if (const DWORD err = OpenSocket(SOCK_DGRAM, IPPROTO_UDP, &m_fd))
        return err;
    // A port-unreachable answer to an earlier datagram would fail the next receive with
    // 10054; a receive waits for datagrams, as on the other systems.
    BOOL report = FALSE;
    ::DWORD ignored = 0;
    ::WSAIoctl(S(m_fd), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &ignored, nullptr,
               nullptr);
    // The result of WSAIoctl is not checked: Open reports success once the socket exists.
    return 0;
}

DWORD UdpSocket::Bind(const std::string& address, uint16_t port) {
    if (m_fd < 0)
        return kWsaENotSock;
    sockaddr_in local{};
    if (!ToSockaddr(address, port, &local))
        return kWsaEAddrNotAvail;
    // The port may be 0, in which case the system picks one and LocalPort reports it.
    if (::bind(S(m_fd), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return LastError();
    return 0;
}

uint16_t UdpSocket::LocalPort() const {
    // Returns 0 when the socket is closed or getsockname fails, for example before any bind or
    // send.
    if (m_fd < 0)
        return 0;
    sockaddr_in local{};
    int length = sizeof local;
    if (::getsockname(S(m_fd), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

DWORD UdpSocket::SetSendTimeout(DWORD ms) {
    if (m_fd < 0)
        return kWsaENotSock;
    // The time-out is only stored here. WaitFor applies it before each send; no socket option is
    // set.
    m_sendTimeout = ms;
    return 0;
}

DWORD UdpSocket::SetReceiveTimeout(DWORD ms) {
    if (m_fd < 0)
        return kWsaENotSock;
    // Stored for ReceiveFrom, which waits this long through WaitFor before reading.
    m_receiveTimeout = ms;
    return 0;
}

DWORD UdpSocket::SendTo(const std::string& address, uint16_t port, const void* data, int size) {
    if (m_fd < 0)
        return kWsaENotSock;
    sockaddr_in peer{};
    if (!ToSockaddr(address, port, &peer))
        return kWsaEAddrNotAvail;
    if (const DWORD err = WaitFor(m_fd, true, m_sendTimeout))
        return err;
    // A negative size sends an empty datagram.
    if (::sendto(S(m_fd), static_cast<const char*>(data), size < 0 ? 0 : size, 0,
                 reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR)
        return LastError();
    return 0;
}

DWORD UdpSocket::ReceiveFrom(void* buffer, int size, int* received, std::string* fromAddress,
                             uint16_t* fromPort) {
    return ReceiveFromWithin(m_receiveTimeout, buffer, size, received, fromAddress, fromPort);
}

DWORD UdpSocket::ReceiveFromWithin(DWORD ms, void* buffer, int size, int* received,
                                   std::string* fromAddress, uint16_t* fromPort) {
    *received = 0;
    if (m_fd < 0)
        return kWsaENotSock;
    // Failures return before recvfrom, leaving *received at 0.
    if (const DWORD err = WaitFor(m_fd, false, ms))
        return err;
    sockaddr_in peer{};
    int length = sizeof peer;
    int n = ::recvfrom(S(m_fd), static_cast<char*>(buffer), size < 0 ? 0 : size, 0,
                       reinterpret_cast<sockaddr*>(&peer), &length);
    if (n == SOCKET_ERROR) {
        // A longer datagram is cut to the buffer, as the layer promises; Windows says so.
        if (::WSAGetLastError() != WSAEMSGSIZE)
            return LastError();
        // WSAEMSGSIZE means the datagram was cut to `size` bytes and the rest was dropped. The
        // sender's address and port are still reported.
        n = size;
    }
    *received = n;
    if (fromAddress)
        *fromAddress = InetNtop4(peer.sin_addr.s_addr);
    if (fromPort)
        *fromPort = ntohs(peer.sin_port);
    return 0;
}

// --- TCP ------------------------------------------------------------------------------

TcpClient::~TcpClient() {
    Close();
}

void TcpClient::Close() {
    CloseSocket(&m_fd);
}

DWORD TcpClient::Connect(const std::string& host, uint16_t port, DWORD timeoutMs) {
    // Resolution happens before the socket opens, so a lookup failure leaves the client closed.
    Close();
    std::string address;
    if (const DWORD err = ResolveIPv4(host, &address))
        return err;
    sockaddr_in peer{};
    // The address comes from InetNtop4, so this parse succeeds.
    ToSockaddr(address, port, &peer);
    if (const DWORD err = OpenSocket(SOCK_STREAM, IPPROTO_TCP, &m_fd))
        return err;
    u_long nonBlocking = 1;
    ::ioctlsocket(S(m_fd), FIONBIO, &nonBlocking);
    if (::connect(S(m_fd), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            const DWORD err = LastError();
            Close();
            return err;
        }
        // Writable means connected and the exception set means failed, so SO_ERROR tells which. On
        // a time-out the socket is closed and kWsaETimedOut is returned.
        DWORD err = WaitFor(m_fd, true, timeoutMs);
        if (err == 0) {
            int soError = 0;
            int length = sizeof soError;
            ::getsockopt(S(m_fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
            err = static_cast<DWORD>(soError);
        }
        if (err != 0) {
            Close();
            return err;
        }
    }
    return 0;
}

// Partial sends loop until all of the data is gone: if 10000 bytes are queued and send takes 8192,
// the next pass sends 1808. `timeoutMs` limits each wait, not the whole call.
DWORD TcpClient::SendAll(std::string_view data, DWORD timeoutMs) {
    if (m_fd < 0)
        return kWsaENotConn;
    while (!data.empty()) {
        const int n = ::send(S(m_fd), data.data(), static_cast<int>(data.size()), 0);
        if (n > 0) {
            data.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK)
            return LastError();
        if (const DWORD err = WaitFor(m_fd, true, timeoutMs))
            return err;
    }
    return 0;
}

DWORD TcpClient::Receive(char* buffer, int size, int* received, DWORD timeoutMs) {
    *received = 0;
    if (m_fd < 0)
        return kWsaENotConn;
    // A non-positive size returns 0 without waiting.
    if (size <= 0)
        return 0;
    if (const DWORD err = WaitFor(m_fd, false, timeoutMs))
        return err;
    // When the peer has closed, recv gives 0 and the call succeeds with *received 0.
    const int n = ::recv(S(m_fd), buffer, size, 0);
    if (n == SOCKET_ERROR)
        return LastError();
    *received = n;
    return 0;
}

// --- ICMP -----------------------------------------------------------------------------

IcmpSocket::~IcmpSocket() {
    Close();
}

void IcmpSocket::Close() {
    CloseSocket(&m_fd);
}

DWORD IcmpSocket::Open() {
    Close();
    const DWORD err = OpenSocket(SOCK_RAW, IPPROTO_ICMP, &m_fd);
    // m_raw records whether the raw socket opened. Windows usually grants raw sockets only to
    // administrators.
    m_raw = err == 0;
    return err;
}

DWORD IcmpSocket::OpenPingSocket() {
    // Windows has no unprivileged ping socket.
    Close();
    // This always fails after closing any open socket.
    return kWsaEAccess;
}

DWORD IcmpSocket::SendTo(uint32_t addressNetworkOrder, const void* data, int size) {
    if (m_fd < 0)
        return kWsaENotSock;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = addressNetworkOrder;
    // ICMP has no port, and unlike UDP this send does not wait first.
    if (::sendto(S(m_fd), static_cast<const char*>(data), size, 0,
                 reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR)
        return LastError();
    return 0;
}

DWORD IcmpSocket::WaitReadable(DWORD ms) {
    if (m_fd < 0)
        return kWsaENotSock;
    return WaitFor(m_fd, false, ms);
}

DWORD IcmpSocket::Available(int* bytes) {
    *bytes = 0;
    if (m_fd < 0)
        return kWsaENotSock;
    u_long count = 0;
    // FIONREAD reports the bytes queued on the socket.
    if (::ioctlsocket(S(m_fd), FIONREAD, &count) != 0)
        return LastError();
    *bytes = static_cast<int>(count);
    return 0;
}

DWORD IcmpSocket::Receive(void* buffer, int size, int* received) {
    *received = 0;
    if (m_fd < 0)
        return kWsaENotSock;
    // The socket is blocking, so this waits until data arrives unless WaitReadable has reported
    // data first.
    const int n = ::recv(S(m_fd), static_cast<char*>(buffer), size, 0);
    if (n == SOCKET_ERROR)
        return LastError();
    *received = n;
    return 0;
}

}  // namespace plat::net
