// Loopback TCP ports for push-channel tests under Wine (Windows Sockets; the Linux tests use
// Boost.Asio for the same).
#pragma once

#include <cstdint>

namespace testsupport {

// A listener on 127.0.0.1 that never accepts: connects complete in the kernel, nothing is
// ever answered. Throws std::runtime_error when it cannot listen.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t port() const { return m_port; }

private:
    uintptr_t m_socket = 0;
    uint16_t m_port = 0;
};

// A port of 127.0.0.1 that nothing listens on (just released by a listener).
uint16_t ClosedLoopbackPort();

}  // namespace testsupport
