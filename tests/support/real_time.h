// Waits for real work. The platform's time scale shortens simulated time only; a process
// starting, a TLS handshake or a real socket takes the time it takes (a busy 2-core machine
// running a sanitizer build is the yardstick). RealMs gives the scaled milliseconds that last
// `ms` of real time under the scale in force, for a platform wait on such work.
#pragma once

#include "platform/config.h"
#include "platform/thread.h"
#include "platform/types.h"

namespace testsupport {

// Generous bounds for real work: a child process (a sanitizer binary starting), a server or
// handshake on the loopback.
inline constexpr plat::DWORD kRealProcessMs = 60000;
inline constexpr plat::DWORD kRealNetworkMs = 30000;

inline plat::DWORD RealMs(plat::DWORD ms) {
    const double scaled = static_cast<double>(ms) / plat::TimeScale();
    const double longest = static_cast<double>(plat::kInfinite - 1);
    return scaled >= longest ? plat::kInfinite - 1 : static_cast<plat::DWORD>(scaled);
}

// For the tests of time-out mechanics against a server that stays silent on purpose: while it
// lives, network time-outs shrink with the time scale all the way (no real-time floor).
class NetworkTimeoutsFullyScaled {
public:
    NetworkTimeoutsFullyScaled() : m_saved(plat::Config().networkFloorMs) { SetFloor(0); }
    ~NetworkTimeoutsFullyScaled() { SetFloor(m_saved); }
    NetworkTimeoutsFullyScaled(const NetworkTimeoutsFullyScaled&) = delete;
    NetworkTimeoutsFullyScaled& operator=(const NetworkTimeoutsFullyScaled&) = delete;

private:
    static void SetFloor(plat::DWORD ms) {
        plat::PlatformConfig config = plat::Config();
        config.networkFloorMs = ms;
        plat::SetConfig(config);
    }
    const plat::DWORD m_saved;
};

}  // namespace testsupport
