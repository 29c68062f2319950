// Waiting on a local socket from a server thread that a pipe wakes for shutdown.
#pragma once

namespace SOUI {
namespace detail {

enum class SocketWait { kReadable, kWoken, kFailed };

// Blocks until fd has something to read (or an error to report) or wakeFd is
// signalled; an interrupted wait is resumed.
SocketWait WaitReadableOrWoken(int fd, int wakeFd);

}  // namespace detail
}  // namespace SOUI
