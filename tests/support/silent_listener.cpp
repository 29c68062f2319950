// The Windows test build only.
#ifdef _WIN32

#include "support/silent_listener.h"

#include <stdexcept>
#include <string>

#include <winsock2.h>

namespace testsupport {
namespace {

// A bound, listening socket of 127.0.0.1 on an ephemeral port, and that port.
SOCKET ListenOnLoopback(uint16_t* port) {
    // Started for the rest of the process, as the devserver fixture does.
    static const bool started = [] {
        WSADATA wsa;
        return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    if (!started)
        throw std::runtime_error("loopback listener: no Windows Sockets");
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        throw std::runtime_error("loopback listener: no socket, error " +
                                 std::to_string(WSAGetLastError()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(s, SOMAXCONN) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = WSAGetLastError();
        closesocket(s);
        throw std::runtime_error("loopback listener: cannot listen, error " +
                                 std::to_string(error));
    }
    *port = ntohs(address.sin_port);
    return s;
}

}  // namespace

SilentListener::SilentListener() {
    m_socket = ListenOnLoopback(&m_port);
}

SilentListener::~SilentListener() {
    closesocket(static_cast<SOCKET>(m_socket));
}

uint16_t ClosedLoopbackPort() {
    uint16_t port = 0;
    closesocket(ListenOnLoopback(&port));
    return port;
}

}  // namespace testsupport

#endif  // _WIN32
