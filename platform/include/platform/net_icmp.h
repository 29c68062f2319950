// An ICMP socket over IPv4 for echo requests (the Winsock raw-socket role). Open takes a raw
// socket when the process may (administrator / CAP_NET_RAW), else an unprivileged ping socket
// (net.ipv4.ping_group_range). Either way a received packet starts with an IPv4 header, as a
// raw socket gives it: for a ping socket the layer puts a 20-byte header (with the TTL of the
// reply) in front, and writes back the identifier of the last request, which the system
// replaces on the wire. Calls return 0 or a Windows Sockets error number (10013 when neither
// kind of socket is permitted).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace plat::net {

class IcmpSocket {
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    DWORD Open();
    // Only the unprivileged ping socket (the fallback of Open).
    DWORD OpenPingSocket();
    bool IsOpen() const { return m_fd >= 0; }
    // True for a raw socket, false for a ping socket.
    bool IsRaw() const { return m_raw; }

    // Sends an ICMP message (header included) to an IPv4 address in network order.
    DWORD SendTo(uint32_t addressNetworkOrder, const void* data, int size);
    // Waits at most `ms` scaled milliseconds for a packet: 0 when one can be read, 10060 on
    // time-out.
    DWORD WaitReadable(DWORD ms);
    // Bytes waiting (FIONREAD role): the size of the next packet as Receive gives it.
    DWORD Available(int* bytes);
    // Reads one packet (IPv4 header first), at most `size` bytes.
    DWORD Receive(void* buffer, int size, int* received);

    void Close();

private:
    int m_fd = -1;
    bool m_raw = false;
    uint8_t m_lastId[2] = {0, 0};
};

}  // namespace plat::net
