// The UI thread's message loop: posted and sent messages, timers, nested loops.
//
// One UI thread (the thread that builds the SApplication) owns every window.
// Other threads may only call SendMessageW, PostMessageW, IsWindow, the notify
// centre's thread-safe operations and SMessageBox; all else is UI-thread only.
//
// SendMessageW from another thread queues the call and blocks until the UI
// thread has run it. Every loop services such calls: the main loop, modal
// dialogs, menus, message boxes and WaitWithPump. A call to a window that does
// not exist (or is destroyed before its turn), or made after the loop was
// closed, returns 0 at once.
//
// Timers fire as WM_TIMER when no message is waiting; the kit's own timers
// (animation ticks) run separately and never show up as WM_TIMER, so a host's
// timer ids are its own. Time comes from a clock: the platform's scaled tick
// count, or a fake clock that tests advance.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/wtypes.h"
#include "platform/thread.h"

namespace SOUI {

class IKitClock {
public:
    virtual ~IKitClock() = default;
    // Milliseconds of a monotonic clock.
    virtual uint64_t NowMs() = 0;
    // True for a clock that only moves when told to.
    virtual bool IsManual() const { return false; }
};

// The platform's tick count (scaled by the platform's time scale).
class SPlatformClock : public IKitClock {
public:
    uint64_t NowMs() override;
};

// A clock for tests: stands still until Advance / SetNow.
class SFakeClock : public IKitClock {
public:
    uint64_t NowMs() override { return m_now; }
    bool IsManual() const override { return true; }
    void SetNow(uint64_t ms) { m_now = ms; }

private:
    uint64_t m_now = 1000;
};

// A source of input outside the kit's queue (a windowing system), serviced
// by the loops that handle posted messages (the main, modal, menu and
// message-box loops, and PumpIdle).
class ILoopEventSource {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~ILoopEventSource() = default;
    // UI thread, when nothing else is due: turns the input that arrived into
    // kit messages and brings the native windows up to date. True when it
    // queued or handled something.
    virtual bool Poll() = 0;
    // UI thread: waits for input, a Wake or the deadline (none: no limit);
    // false when it cannot wait now (the loop then waits on its own queue).
    virtual bool Wait(std::optional<TimePoint> deadline) = 0;
    // Any thread but the UI thread: makes a Wait in progress (or the next one)
    // return. Called whenever a message or call arrives from another thread.
    virtual void Wake() = 0;
};

namespace detail {
class MsgCore;
}

class SApplication;

// The UI side of the message system (owned by SApplication).
class SMessageLoop {
public:
    enum class LoopKind { kMain, kModal, kMenu, kMessageBox, kWait };

    SMessageLoop(SApplication& app, IKitClock* clock);
    ~SMessageLoop();

    const std::shared_ptr<detail::MsgCore>& Core() const { return m_core; }
    void SetClock(IKitClock* clock) { m_clock = clock; }
    // Installs the outside event source (null: none). The source must stay
    // alive until it is removed or the loop is destroyed.
    void SetEventSource(ILoopEventSource* source);
    ILoopEventSource* GetEventSource() const { return m_source; }

    // Runs until done() is true (checked after every message) or WM_QUIT is
    // taken; a nested loop posts WM_QUIT again for the loop outside it. Returns
    // false after WM_QUIT (its code in *quitCode) or when the system was closed.
    // onIdle runs once, the first time the loop has nothing to do; onTimeout
    // runs when the application's modal watchdog expires.
    bool RunUntil(const std::function<bool()>& done, LoopKind kind,
                  const std::function<void()>& onIdle, const std::function<void()>& onTimeout,
                  int* quitCode);
    // Handles everything that is due now: sent and posted messages and timers.
    // Stops at WM_QUIT, which stays queued. Returns the number handled.
    int PumpIdle();
    // Services sent calls until the handle is signalled or the time is up.
    DWORD WaitWithPump(const plat::WaitHandle& handle, DWORD ms);

    // Host timers: WM_TIMER(id) to hwnd every ms; setting an id again restarts it.
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms);
    BOOL KillTimer(HWND hwnd, UINT_PTR id);
    // Kit timers run a callback and never reach the host's message map.
    UINT_PTR SetKitTimer(HWND hwnd, UINT ms, std::function<void()> callback);
    BOOL KillKitTimer(HWND hwnd, UINT_PTR id);
    void KillAllTimers(HWND hwnd);
    bool HasTimer(HWND hwnd, UINT_PTR id) const;
    // The earliest due time of any timer (false when none).
    bool NextDue(uint64_t* due) const;
    // Moves a fake clock forward to `target`, firing every timer on the way in
    // time order and handling the messages they cause.
    void AdvanceTo(uint64_t target);

    // Calls sent from other threads that wait for the UI thread.
    size_t PendingSentCount() const;

    // Depth of message handling on the UI thread (0 at a loop's top). Windows
    // destroyed while a message is being handled are freed at depth 0.
    int DispatchDepth() const { return m_depth; }
    void EnterHandler() { ++m_depth; }
    void LeaveHandler() { --m_depth; }

private:
    enum class Pump { kNothing, kDid, kQuit };
    struct Timer {
        HWND hwnd;
        UINT_PTR id;
        bool kit;
        uint64_t period;
        uint64_t due;
        uint64_t seq;
        std::function<void()> callback;
    };

    Pump PumpOnce(int* quitCode);
    bool FireDueTimer();
    Timer* FindTimer(HWND hwnd, UINT_PTR id, bool kit);

    SApplication& m_app;
    IKitClock* m_clock;
    std::shared_ptr<detail::MsgCore> m_core;
    ILoopEventSource* m_source = nullptr;
    std::vector<Timer> m_timers;
    uint64_t m_timerSeq = 0;
    UINT_PTR m_nextKitTimer = 1;
    int m_depth = 0;
};

// Waits for a worker while still servicing messages sent from other threads.
// Returns plat::kWaitObject0 when the handle is signalled, plat::kWaitTimeout
// after `ms` scaled milliseconds (plat::kInfinite: no limit). Off the UI thread
// (or without an application) it is a plain wait.
DWORD WaitWithPump(const plat::WaitHandle& handle, DWORD ms);

}  // namespace SOUI
