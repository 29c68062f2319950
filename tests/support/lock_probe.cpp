/*
 * Probes a flock by opening the file and trying a non-blocking exclusive lock; closing the
 * descriptor releases any lock the probe gained.
 */
#include "support/lock_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

bool LockFileHeld(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace testsupport
