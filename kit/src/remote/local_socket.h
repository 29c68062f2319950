// Helpers of the kit's local-socket servers (a server thread woken by a pipe for shutdown).
#pragma once

#include <string>

namespace SOUI {
namespace detail {

enum class SocketWait { kReadable, kWoken, kFailed };

// Blocks until fd has something to read (or an error to report) or wakeFd is
// signalled; an interrupted wait is resumed.
SocketWait WaitReadableOrWoken(int fd, int wakeFd);

// Sends all of data; false when the peer is gone.
bool WriteAll(int fd, const std::string& data);

// True when the connected peer runs as this process's user.
bool PeerIsThisUser(int fd);

}  // namespace detail
}  // namespace SOUI
