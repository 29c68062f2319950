#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <mutex>

#include "platform/src/net/socket_wait.h"

namespace plat::net::detail {

void StartSockets() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

void WaitForSockets(std::vector<SocketWait>& sockets, int realMs) {
    if (sockets.empty()) {  // WSAPoll refuses an empty set
        ::Sleep(static_cast<::DWORD>(realMs));
        return;
    }
    std::vector<WSAPOLLFD> polled(sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i) {
        polled[i].fd = static_cast<SOCKET>(sockets[i].socket);
        polled[i].events = static_cast<SHORT>((sockets[i].read ? POLLRDNORM : 0) |
                                              (sockets[i].write ? POLLWRNORM : 0));
    }
    const int ready = ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), realMs);
    if (ready == SOCKET_ERROR) {
        // A failed wait takes its slice all the same: the caller's loop does not spin.
        ::Sleep(static_cast<::DWORD>(realMs));
        return;
    }
    if (ready <= 0)
        return;
    for (size_t i = 0; i < sockets.size(); ++i) {
        const SHORT got = polled[i].revents;
        sockets[i].readable = (got & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0;
        sockets[i].writable = (got & POLLWRNORM) != 0;
    }
}

}  // namespace plat::net::detail
