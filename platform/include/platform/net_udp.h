// A UDP socket over IPv4 (the Winsock datagram role). Calls return 0 or a Windows Sockets
// error number (10060 timed out, 10049 bad address, 10048 address in use ...).
//
// Time-outs are in milliseconds on the scaled clock (plat::SetTimeScale); waits sleep in the
// system until data arrives or the time is up, they never spin.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat::net {

// WSAEADDRNOTAVAIL: an address text that is not a dotted IPv4 address.
constexpr DWORD kWsaEAddrNotAvail = 10049;
// WSAENOTSOCK: an operation on a closed socket.
constexpr DWORD kWsaENotSock = 10038;

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates the socket (closing an earlier one).
    DWORD Open();
    // Binds to a dotted IPv4 address and port (0 = any port).
    DWORD Bind(const std::string& address, uint16_t port);
    // The bound local port (0 when unbound or closed).
    uint16_t LocalPort() const;

    // Time-outs of SendTo and ReceiveFrom (SO_SNDTIMEO / SO_RCVTIMEO); kInfinite = none.
    DWORD SetSendTimeout(DWORD ms);
    DWORD SetReceiveTimeout(DWORD ms);

    // Sends one datagram to a dotted IPv4 address and port.
    DWORD SendTo(const std::string& address, uint16_t port, const void* data, int size);
    // Receives one datagram of at most `size` bytes (longer ones are cut), waiting at most
    // the receive time-out; the sender's dotted address and port go to *fromAddress and
    // *fromPort when they are given.
    DWORD ReceiveFrom(void* buffer, int size, int* received, std::string* fromAddress = nullptr,
                      uint16_t* fromPort = nullptr);
    // The same with an explicit wait (scaled ms) instead of the receive time-out.
    DWORD ReceiveFromWithin(DWORD ms, void* buffer, int size, int* received,
                            std::string* fromAddress = nullptr, uint16_t* fromPort = nullptr);

    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    DWORD m_sendTimeout = kInfinite;
    DWORD m_receiveTimeout = kInfinite;
};

}  // namespace plat::net
