/*
 * One flag under a mutex, with waiters woken when it clears.
 */
#include "core/start_work_gate.h"

void CStartWorkGate::Hold() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_held = true;
}

void CStartWorkGate::Release() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The flag clears under the lock before notify_all, so a waiter's predicate cannot miss
        // the release.
        m_held = false;
    }
    m_released.notify_all();
}

void CStartWorkGate::Await(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> guard(m_lock);
    m_released.wait_for(guard, limit, [this] { return !m_held; });
}
