/*
 * Each member that reads or changes m_workers or m_closed takes m_lock itself, except Prune and
 * ReserveOne, which run under the caller's lock.
 */
#include "core/worker_set.h"

#include <algorithm>

#include "common/crash_guard.h"
#include "common/masked_logger.h"
#include "core/exit_deadline.h"
#include "core/ui_hooks.h"

void CWorkerSet::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
}

bool CWorkerSet::IsClosed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

bool CWorkerSet::WaitAllUntil(Clock::time_point end) {
    for (;;) {
        // Each pass takes a fresh pruned copy, so workers started during the wait are seen; only
        // the first one is waited on, and then the list is read again.
        const std::vector<Worker> workers = Running();
        if (workers.empty())
            return true;
        const plat::DWORD leftMs = CExitDeadline::WaitMsUntil(end);
        // If no time is left while workers are still running, the result is false.
        if (leftMs == 0)
            return false;
        CoreWait(workers.front().thread, leftMs);
    }
}

size_t CWorkerSet::RunningCount() const {
    // RunningNames filters by IsRunning without pruning, so the count skips ended workers that are
    // still stored.
    return RunningNames().size();
}

std::vector<std::wstring> CWorkerSet::RunningNames() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::wstring> names;
    for (const Worker& worker : m_workers) {
        if (worker.thread.IsRunning())
            names.push_back(worker.name);
    }
    return names;
}

// Returns a copy, so the caller can wait on the handles without holding m_lock.
std::vector<CWorkerSet::Worker> CWorkerSet::Running() {
    std::lock_guard<std::mutex> guard(m_lock);
    Prune();
    return m_workers;
}

void CWorkerSet::Prune() {
    m_workers.erase(std::remove_if(m_workers.begin(), m_workers.end(),
                                   [](const Worker& w) { return !w.thread.IsRunning(); }),
                    m_workers.end());
}

void CWorkerSet::ReportFailure(const char* what) {
    ReportThreadFailure(what);
}

void CWorkerSet::LogStartFailure(const std::wstring& name, plat::DWORD error) {
    g_logger->Error(L"线程 %s 无法启动，错误码:%d", name.empty() ? std::wstring(L"?") : name,
                    static_cast<int>(error));
}

void CWorkerSet::ReserveOne() {
    // Capacity grows to 8 and then doubles before the thread starts, so the later push_back needs
    // no reallocation.
    if (m_workers.size() == m_workers.capacity())
        m_workers.reserve(std::max<size_t>(8, 2 * m_workers.capacity()));
}
