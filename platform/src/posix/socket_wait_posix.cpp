/*
 * Waits with poll until any of the given sockets becomes readable or writable, for at most realMs
 * milliseconds, and writes the result back into each entry; with no sockets it only sleeps.
 */
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/src/net/socket_wait.h"

namespace plat::net::detail {

void StartSockets() {}

void WaitForSockets(std::vector<SocketWait>& sockets, int realMs) {
    if (sockets.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        return;
    }
    std::vector<pollfd> polled(sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i) {
        polled[i].fd = static_cast<int>(sockets[i].socket);
        polled[i].events =
            static_cast<short>((sockets[i].read ? POLLIN : 0) | (sockets[i].write ? POLLOUT : 0));
    }
    // An interrupted poll returns with the flags untouched, as a timeout does.
    const int ready = ::poll(polled.data(), polled.size(), realMs);
    if (ready < 0 && errno != EINTR) {
        // A failed wait takes its slice all the same: the caller's loop does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        return;
    }
    if (ready <= 0)
        return;
    for (size_t i = 0; i < sockets.size(); ++i) {
        const short got = polled[i].revents;
        // Errors, hang-ups and invalid descriptors count as readable, so they wake the reader just
        // as data would.
        sockets[i].readable = (got & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
        sockets[i].writable = (got & POLLOUT) != 0;
    }
}

}  // namespace plat::net::detail
