/*
 * Waits in poll on a socket and a wake pipe until either is ready, resuming after signals; the
 * wake pipe is checked first so shutdown wins over pending input.
 */
#include "remote/socket_wait.h"

#include <poll.h>

#include <cerrno>

namespace SOUI {
namespace detail {

SocketWait WaitReadableOrWoken(int fd, int wakeFd) {
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return SocketWait::kFailed;
        }
        if (fds[1].revents)
            return SocketWait::kWoken;
        if (fds[0].revents)
            return SocketWait::kReadable;
    }
}

}  // namespace detail
}  // namespace SOUI
