// A plain TCP client over IPv4 (the Winsock role for a client that connects, sends and reads
// until the peer closes). Calls return 0 or a Windows Sockets error number: 11001 host not
// found, 10061 refused, 10060 timed out, 10054 reset ...
//
// Time-outs are in milliseconds on the scaled clock (plat::SetTimeScale); kInfinite waits
// without limit. The connection is closed by Close() or the destructor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat::net {

// WSAENOTCONN: a send or receive without a connection.
constexpr DWORD kWsaENotConn = 10057;

// The first IPv4 address of a host name or dotted address, as dotted text.
DWORD ResolveIPv4(const std::string& host, std::string* address);

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves the host (IPv4) and connects within timeoutMs. Closes an earlier connection.
    DWORD Connect(const std::string& host, uint16_t port, DWORD timeoutMs);

    // Sends every byte; each wait for room in the send buffer is bounded by timeoutMs.
    DWORD SendAll(std::string_view data, DWORD timeoutMs);

    // Reads at most `size` bytes, waiting at most timeoutMs for data. *received is 0 when the
    // peer has closed its side.
    DWORD Receive(char* buffer, int size, int* received, DWORD timeoutMs);

    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace plat::net
