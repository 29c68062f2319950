/*
 * Runs each countdown on its own thread, which checks the stop event, fires a tick and then waits
 * a second on that same event, so Stop wakes it at once. The thread holds its own copies of the
 * counter and the event, so a later Start that replaces the members leaves the old thread with
 * valid ones.
 */
#include "ui/member/sms_countdown.h"

#include "kit/smessage_loop.h"

namespace {

constexpr plat::DWORD kTickMs = 1000;
// How long ending a countdown waits for its thread (it wakes at once on the stop event).
constexpr plat::DWORD kEndWaitMs = 5000;

}  // namespace

CSmsCountdown::~CSmsCountdown() {
    Stop();
}

void CSmsCountdown::Start(std::function<void()> fire) {
    Stop();
    auto counter = std::make_shared<std::atomic<int>>(0);
    plat::EventHandle stop = plat::EventHandle::Create(true, false);
    m_counter = counter;
    m_stop = stop;
    m_thread = plat::ThreadHandle::Start([counter, stop, fire = std::move(fire)]() -> plat::DWORD {
        do {
            if (stop.Wait(0))
                return 1;
            fire();
            if (stop.Wait(kTickMs))
                return 1;
            ++*counter;
        } while (counter->load() < kTicks);
        return 0;
    });
}

void CSmsCountdown::Stop() {
    if (!m_thread)
        return;
    m_stop.Set();
    SOUI::WaitWithPump(m_thread, kEndWaitMs);
    m_thread = plat::ThreadHandle();
}

bool CSmsCountdown::IsRunning() const {
    return m_thread && m_thread.IsRunning();
}
