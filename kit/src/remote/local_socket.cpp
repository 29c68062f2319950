/*
 * Small blocking helpers for the local-socket servers: waiting on a socket or a wake pipe, sending
 * a whole buffer, and checking the peer's user. Each retries when a call is interrupted by a
 * signal.
 */
#include "remote/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
        // The wake pipe is checked first, so a shutdown request wins over a pending connection.
        if (fds[1].revents)
            return SocketWait::kWoken;
        if (fds[0].revents)
            return SocketWait::kReadable;
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a vanished peer return an error instead of raising SIGPIPE; partial
        // sends continue from where they stopped.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    // SO_PEERCRED gives the credentials of the connected process; a failed query counts as a
    // different user.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

}  // namespace detail
}  // namespace SOUI
