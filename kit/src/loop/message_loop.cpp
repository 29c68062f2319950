/*
 * Runs the UI thread's message loop on top of a shared MsgCore. Each PumpOnce step does one unit
 * of work in a fixed order: a call sent from another thread, a posted message, one due timer, then
 * the optional event source's poll. RunUntil repeats these steps until a predicate holds. Between
 * steps it sleeps until the next timer, a modal watchdog limit or a wakeup. Window timers
 * (dispatched as WM_TIMER) and kit timers (with callbacks) share m_timers and are measured on an
 * IKitClock, which AdvanceTo can step when that clock is fake. m_depth counts messages being
 * handled, so deferred frees run only at the top level.
 */
#include <algorithm>

#include "kit/sapplication.h"
#include "kit/smessage_loop.h"
#include "loop/msg_core.h"

namespace SOUI {

// Milliseconds from the platform's 64-bit tick count.
uint64_t SPlatformClock::NowMs() {
    return plat::GetTickCount64();
}

// The core is held by shared pointer so the watcher thread in WaitWithPump can keep its own
// reference and wake it.
SMessageLoop::SMessageLoop(SApplication& app, IKitClock* clock)
    : m_app(app), m_clock(clock), m_core(std::make_shared<detail::MsgCore>()) {}

SMessageLoop::~SMessageLoop() {
    // The waker is cleared first so that Close's wakeup does not call into the event source.
    m_core->SetWaker(nullptr);
    m_core->Close();
}

void SMessageLoop::SetEventSource(ILoopEventSource* source) {
    m_source = source;
    // When another thread queues work, the source's own wait is woken as well.
    if (source)
        m_core->SetWaker([source] { source->Wake(); });
    else
        m_core->SetWaker(nullptr);
}

namespace {

// Counts a message being handled, so deferred deletions wait for the top level.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

}  // namespace

// Sent calls come first, so threads blocked in Send are released before any other work runs.
SMessageLoop::Pump SMessageLoop::PumpOnce(int* quitCode) {
    {
        DepthGuard guard(m_depth);
        if (m_core->RunOneSent())
            return Pump::kDid;
    }
    detail::QueuedMsg msg;
    if (m_core->TakePosted(&msg)) {
        if (msg.hwnd == 0) {
            // WM_QUIT's wParam becomes the exit code, and the message is returned without being
            // dispatched.
            if (msg.msg == WM_QUIT) {
                if (quitCode)
                    *quitCode = static_cast<int>(msg.wp);
                return Pump::kQuit;
            }
            return Pump::kDid;  // other thread messages have no target
        }
        DepthGuard guard(m_depth);
        m_core->Dispatch(msg.hwnd, msg.msg, msg.wp, msg.lp);
        return Pump::kDid;
    }
    if (FireDueTimer())
        return Pump::kDid;
    if (m_source) {
        DepthGuard guard(m_depth);
        if (m_source->Poll())
            return Pump::kDid;
    }
    return Pump::kNothing;
}

// Returns true once done() holds, and false on a quit or a closed core. done() is tested before
// every step, so a predicate that is already true returns without pumping.
bool SMessageLoop::RunUntil(const std::function<bool()>& done, LoopKind kind,
                            const std::function<void()>& onIdle,
                            const std::function<void()>& onTimeout, int* quitCode) {
    using Clock = std::chrono::steady_clock;
    bool idleNotified = false;
    auto lastActivity = Clock::now();
    while (!done()) {
        if (m_core->IsClosed())
            return false;
        int code = 0;
        const Pump result = PumpOnce(&code);
        if (result == Pump::kQuit) {
            // A nested loop posts the quit again so that the loop outside it stops too; the main
            // loop consumes it.
            if (kind != LoopKind::kMain)
                m_core->Post(0, WM_QUIT, static_cast<WPARAM>(code), 0);
            if (quitCode)
                *quitCode = code;
            return false;
        }
        // Deferred deletions run only when no message is being handled further up the stack.
        if (m_depth == 0)
            m_app.FreeDeferred();
        if (result == Pump::kDid) {
            lastActivity = Clock::now();
            continue;
        }
        // idleNotified is never reset, so onIdle runs at most once per RunUntil call. The queue is
        // pumped again right after it.
        if (!idleNotified) {
            idleNotified = true;
            if (onIdle) {
                onIdle();
                lastActivity = Clock::now();
                continue;
            }
        }
        if (done())
            break;
        std::optional<Clock::time_point> deadline;
        uint64_t due = 0;
        // With a manual clock, timers set no deadline; they fire only when AdvanceTo moves the
        // clock. The wait is clamped to 0x7FFFFFFF ms, and a timer already due gives 0: due 1500
        // with now 1200 waits 300 ms.
        if (!m_clock->IsManual() && NextDue(&due)) {
            const uint64_t now = m_clock->NowMs();
            const DWORD wait =
                due > now ? static_cast<DWORD>(std::min<uint64_t>(due - now, 0x7FFFFFFF)) : 0;
            deadline = Clock::now() + plat::ScaledDuration(wait);
        }
        const DWORD watchdog = m_app.GetModalWatchdog();
        // Only nested loops given an onTimeout are guarded. Example: a watchdog of 5000 ms, last
        // activity 4000 ms ago and a timer due in 3000 ms give a 1000 ms deadline. Once 5000 ms
        // pass with no work, OnModalTimeout and onTimeout run and the count restarts.
        const bool guarded = watchdog > 0 && kind != LoopKind::kMain && onTimeout;
        if (guarded) {
            const auto limit = lastActivity + std::chrono::milliseconds(watchdog);
            if (Clock::now() >= limit) {
                m_app.OnModalTimeout();
                onTimeout();
                lastActivity = Clock::now();
                continue;
            }
            if (!deadline || limit < *deadline)
                deadline = limit;
        }
        // When something is already queued there is no sleep. A source wait that returns true ends
        // the sleep; otherwise the core's own wait follows.
        if (!m_source) {
            m_core->Wait(true, m_core->WakeSeq(), deadline);
        } else if (!m_core->HasQueued() && !m_source->Wait(deadline)) {
            // The source's wait only wakes for other threads' messages: what
            // this thread queued (while polling the source) is handled first.
            m_core->Wait(true, m_core->WakeSeq(), deadline);
        }
    }
    if (m_depth == 0)
        m_app.FreeDeferred();
    return true;
}

size_t SMessageLoop::PendingSentCount() const {
    return m_core->PendingSentCount();
}

// Handles everything that is ready without ever waiting and returns how many units ran. A quit is
// posted back so the next loop still sees it.
int SMessageLoop::PumpIdle() {
    int handled = 0;
    while (true) {
        int code = 0;
        const Pump result = PumpOnce(&code);
        if (result == Pump::kQuit) {
            m_core->Post(0, WM_QUIT, static_cast<WPARAM>(code), 0);
            break;
        }
        if (result == Pump::kNothing)
            break;
        ++handled;
    }
    if (m_depth == 0)
        m_app.FreeDeferred();
    return handled;
}

// While waiting, only calls sent from other threads are served; posted messages and timers wait.
// Returns the object-signalled code or the timeout code.
DWORD SMessageLoop::WaitWithPump(const plat::WaitHandle& handle, DWORD ms) {
    using Clock = std::chrono::steady_clock;
    if (plat::WaitForSingleObject(handle, 0) == plat::kWaitObject0)
        return plat::kWaitObject0;
    // Checked only after the zero-time wait, so a null handle ends up as a failure.
    if (!handle)
        return plat::kWaitFailed;
    // A watcher wakes this thread when the handle is signalled.
    std::shared_ptr<detail::MsgCore> core = m_core;
    // The watcher keeps its own core reference, so its Wake still reaches a live core.
    plat::ThreadHandle watcher = plat::ThreadHandle::Start([core, handle, ms] {
        plat::WaitForSingleObject(handle, ms);
        core->Wake();
    });
    std::optional<Clock::time_point> deadline;
    if (ms != plat::kInfinite)
        deadline = Clock::now() + plat::ScaledDuration(ms);
    DWORD result = plat::kWaitTimeout;
    while (true) {
        // The wake sequence is read before the handle is checked, so a signal that arrives between
        // the check and the wait still ends the wait.
        const uint64_t seq = m_core->WakeSeq();
        if (plat::WaitForSingleObject(handle, 0) == plat::kWaitObject0) {
            result = plat::kWaitObject0;
            break;
        }
        {
            DepthGuard guard(m_depth);
            if (m_core->RunOneSent())
                continue;
        }
        if (deadline && Clock::now() >= *deadline)
            break;
        m_core->Wait(false, seq, deadline);
    }
    // The watcher ends when the handle is signalled or its own time is up; an
    // unlimited wait only returns once the handle is signalled, so it ends too.
    if (result == plat::kWaitObject0 || ms != plat::kInfinite)
        watcher.Wait(plat::kInfinite);
    return result;
}

// --- timers ---

SMessageLoop::Timer* SMessageLoop::FindTimer(HWND hwnd, UINT_PTR id, bool kit) {
    for (auto& t : m_timers)
        if (t.hwnd == hwnd && t.id == id && t.kit == kit)
            return &t;
    return nullptr;
}

// Periods below 1 ms become 1. Setting an existing window timer restarts it with the new period
// instead of adding a second one. A new timer wakes the core so a sleeping loop recomputes its
// deadline.
UINT_PTR SMessageLoop::SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
    const uint64_t period = std::max<UINT>(ms, 1);
    const uint64_t now = m_clock->NowMs();
    if (Timer* t = FindTimer(hwnd, id, false)) {
        t->period = period;
        t->due = now + period;
        t->seq = ++m_timerSeq;
        return id;
    }
    m_timers.push_back(Timer{hwnd, id, false, period, now + period, ++m_timerSeq, nullptr});
    m_core->Wake();
    return id;
}

// Only window timers are matched, so a kit timer with the same id is untouched.
BOOL SMessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < m_timers.size(); ++i)
        if (m_timers[i].hwnd == hwnd && m_timers[i].id == id && !m_timers[i].kit) {
            m_timers.erase(m_timers.begin() + static_cast<long>(i));
            return TRUE;
        }
    return FALSE;
}

// Kit timer ids come from their own counter and are always matched together with the kit flag, so
// they stay apart from window timer ids of the same window.
UINT_PTR SMessageLoop::SetKitTimer(HWND hwnd, UINT ms, std::function<void()> callback) {
    const uint64_t period = std::max<UINT>(ms, 1);
    const UINT_PTR id = m_nextKitTimer++;
    m_timers.push_back(Timer{hwnd, id, true, period, m_clock->NowMs() + period, ++m_timerSeq,
                             std::move(callback)});
    m_core->Wake();
    return id;
}

BOOL SMessageLoop::KillKitTimer(HWND hwnd, UINT_PTR id) {
    for (size_t i = 0; i < m_timers.size(); ++i)
        if (m_timers[i].hwnd == hwnd && m_timers[i].id == id && m_timers[i].kit) {
            m_timers.erase(m_timers.begin() + static_cast<long>(i));
            return TRUE;
        }
    return FALSE;
}

// Removes both the window timers and the kit timers of hwnd.
void SMessageLoop::KillAllTimers(HWND hwnd) {
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(),
                                  [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   m_timers.end());
}

bool SMessageLoop::HasTimer(HWND hwnd, UINT_PTR id) const {
    for (const auto& t : m_timers)
        if (t.hwnd == hwnd && t.id == id && !t.kit)
            return true;
    return false;
}

bool SMessageLoop::NextDue(uint64_t* due) const {
    if (m_timers.empty())
        return false;
    uint64_t best = m_timers.front().due;
    for (const auto& t : m_timers)
        best = std::min(best, t.due);
    *due = best;
    return true;
}

// Fires at most one timer per call: the due timer with the earliest time, with ties going to the
// lowest seq, which is the one set or fired longest ago.
bool SMessageLoop::FireDueTimer() {
    const uint64_t now = m_clock->NowMs();
    const Timer* best = nullptr;
    for (const auto& t : m_timers)
        if (t.due <= now &&
            (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)))
            best = &t;
    if (!best)
        return false;
    Timer* t = const_cast<Timer*>(best);
    // The next expiry counts from this one; after a stall it restarts from now.
    t->due += t->period;
    // Example: with period 100, due 1000 and now 1350, the next due becomes 1100. That is still
    // past, so it restarts at 1450 and the missed ticks are skipped. A manual clock keeps 1100, so
    // AdvanceTo fires every missed tick.
    if (t->due <= now && !m_clock->IsManual())
        t->due = now + t->period;
    t->seq = ++m_timerSeq;
    // hwnd, id and the callback are copied before the handler runs, since the handler may remove
    // or reset this timer.
    const HWND hwnd = t->hwnd;
    const UINT_PTR id = t->id;
    DepthGuard guard(m_depth);
    if (t->kit) {
        const std::function<void()> callback = t->callback;
        callback();
    } else {
        m_core->Dispatch(hwnd, WM_TIMER, id, 0);
    }
    return true;
}

// Does nothing unless the clock is an SFakeClock. The clock is stepped to each due time up to
// target in turn, pumping at each, so timers fire in order at their own times; the clock then ends
// at target.
void SMessageLoop::AdvanceTo(uint64_t target) {
    auto* fake = dynamic_cast<SFakeClock*>(m_clock);
    if (!fake)
        return;
    PumpIdle();
    while (true) {
        uint64_t due = 0;
        if (!NextDue(&due) || due > target)
            break;
        if (due > fake->NowMs())
            fake->SetNow(due);
        PumpIdle();
    }
    if (target > fake->NowMs())
        fake->SetNow(target);
    PumpIdle();
}

// Off the UI thread, or without a core or an app, this is a plain blocking wait.
DWORD WaitWithPump(const plat::WaitHandle& handle, DWORD ms) {
    const std::shared_ptr<detail::MsgCore> core = detail::CurrentMsgCore();
    if (!core || !core->IsUiThread())
        return plat::WaitForSingleObject(handle, ms);
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return plat::WaitForSingleObject(handle, ms);
    return app->GetMsgLoop().WaitWithPump(handle, ms);
}

}  // namespace SOUI
