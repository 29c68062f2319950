#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/config.h"
#include "platform/thread.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<double> g_scaleOverride{0.0};

// The scaled clock: real time since `baseReal`, divided by the scale, added to
// `baseVirtual`. A scale change re-bases it so the count never jumps.
struct TickClock {
    std::mutex lock;
    bool started = false;
    double scale = 1.0;
    Clock::time_point baseReal;
    double baseVirtualMs = 0;
};

TickClock& Ticks() {
    static TickClock clock;
    return clock;
}

double RealMsSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

double TimeScale() {
    const double over = g_scaleOverride.load(std::memory_order_relaxed);
    if (over > 0)
        return over;
    const double configured = Config().timeScale;
    return configured > 0 ? configured : 1.0;
}

std::chrono::nanoseconds ScaledDuration(DWORD ms) {
    const double ns = static_cast<double>(ms) * 1e6 * TimeScale();
    // Far beyond any real wait; keeps the conversion defined for huge scales.
    constexpr double kMaxNs = 1e18;
    return std::chrono::nanoseconds(static_cast<long long>(ns < kMaxNs ? ns : kMaxNs));
}

std::chrono::nanoseconds NetworkDuration(DWORD ms) {
    const std::chrono::nanoseconds scaled = ScaledDuration(ms);
    const DWORD floorMs = std::min(ms, Config().networkFloorMs);
    const std::chrono::nanoseconds floor = std::chrono::milliseconds(floorMs);
    return scaled < floor ? floor : scaled;
}

void Sleep(DWORD ms) {
    if (ms == kInfinite) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(ScaledDuration(ms));
}

namespace {

// Brings the clock to `now` under `scale`: time since the last base counts at the old
// scale, later time at the new one. Lock held.
void Rebase(TickClock& clock, double scale, Clock::time_point now) {
    if (!clock.started) {
        clock.started = true;
        // Start from the real monotonic count, as Windows counts from boot.
        clock.baseVirtualMs =
            std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
    } else {
        clock.baseVirtualMs += RealMsSince(clock.baseReal, now) / clock.scale;
    }
    clock.baseReal = now;
    clock.scale = scale;
}

}  // namespace

void SetTimeScale(double scale) {
    TickClock& clock = Ticks();
    std::lock_guard<std::mutex> guard(clock.lock);
    const Clock::time_point now = Clock::now();
    if (clock.started)
        Rebase(clock, clock.scale, now);
    g_scaleOverride.store(scale > 0 && std::isfinite(scale) ? scale : 0.0,
                          std::memory_order_relaxed);
    if (clock.started)
        Rebase(clock, TimeScale(), now);
}

uint64_t GetTickCount64() {
    TickClock& clock = Ticks();
    std::lock_guard<std::mutex> guard(clock.lock);
    const double scale = TimeScale();
    const Clock::time_point now = Clock::now();
    // A scale set through the configuration takes effect from the first count after it.
    if (!clock.started || scale != clock.scale)
        Rebase(clock, scale, now);
    return static_cast<uint64_t>(clock.baseVirtualMs +
                                 RealMsSince(clock.baseReal, now) / clock.scale);
}

DWORD GetTickCount() {
    return static_cast<DWORD>(GetTickCount64());
}

}  // namespace plat
