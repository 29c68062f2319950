#include "core/update_check_wait.h"

void CUpdateCheckWait::Begin() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_arrived = plat::EventHandle::Create(true, false);
    m_late = false;
}

bool CUpdateCheckWait::Arrive() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_late)
        return false;
    m_arrived.Set();
    return true;
}

bool CUpdateCheckWait::Wait(const plat::ThreadHandle& thread, plat::DWORD boundMs) {
    plat::EventHandle arrived;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        arrived = m_arrived;
    }
    // A check started without Begin has no result to wait for: its end alone counts.
    const plat::DWORD woke = arrived
                                 ? plat::WaitForMultipleObjects({thread, arrived}, false, boundMs)
                                 : plat::WaitForSingleObject(thread, boundMs);
    if (woke == plat::kWaitTimeout) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!arrived || !arrived.IsSet()) {
            m_late = true;
            return false;
        }
    }
    // The result came in time: what the check does with it comes before the log-in.
    thread.Wait(plat::kInfinite);
    return true;
}
