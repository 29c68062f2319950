#include "core/worker_set.h"

#include <algorithm>
#include <chrono>

#include "common/crash_guard.h"
#include "core/ui_hooks.h"

void CWorkerSet::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
}

bool CWorkerSet::IsClosed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

void CWorkerSet::WaitAll() {
    for (;;) {
        const std::vector<plat::ThreadHandle> threads = Running();
        if (threads.empty())
            return;
        for (const plat::ThreadHandle& thread : threads)
            CoreWait(thread, plat::kInfinite);
    }
}

bool CWorkerSet::WaitAllFor(plat::DWORD networkMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + plat::NetworkDuration(networkMs);
    for (;;) {
        const std::vector<plat::ThreadHandle> threads = Running();
        if (threads.empty())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return false;
        // The wait is on the scaled clock: the real time left, in its milliseconds.
        const double leftMs =
            std::chrono::duration<double, std::milli>(end - now).count() / plat::TimeScale();
        CoreWait(threads.front(), static_cast<plat::DWORD>(std::clamp(leftMs, 1.0, 1e9)));
    }
}

size_t CWorkerSet::RunningCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<size_t>(
        std::count_if(m_threads.begin(), m_threads.end(),
                      [](const plat::ThreadHandle& t) { return t.IsRunning(); }));
}

std::vector<plat::ThreadHandle> CWorkerSet::Running() {
    std::lock_guard<std::mutex> guard(m_lock);
    Prune();
    return m_threads;
}

void CWorkerSet::Prune() {
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                   [](const plat::ThreadHandle& t) { return !t.IsRunning(); }),
                    m_threads.end());
}

void CWorkerSet::ReportFailure(const char* what) {
    ReportThreadFailure(what);
}
