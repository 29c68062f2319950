#include "service/resolve_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the quit flag, and how long a worker stays without work.
constexpr auto kQuitFlagPoll = std::chrono::milliseconds(20);
constexpr auto kIdleEnd = std::chrono::seconds(10);

// Scaled milliseconds that last `real` under the time scale in force (at least 1).
plat::DWORD ScaledMs(Clock::duration real) {
    const double ms = std::chrono::duration<double, std::milli>(real).count() / plat::TimeScale();
    return static_cast<plat::DWORD>(std::clamp(ms, 1.0, 1e9));
}

}  // namespace

namespace resolve_pool {

// The lookups of one Run, shared with the workers that take them.
struct Batch {
    std::mutex lock;
    const plat::EventHandle done = plat::EventHandle::Create(true, false);
    size_t left = 0;
    bool closed = false;  // the wait is over: results are dropped, queued lookups skipped
    std::vector<char> finished;
    std::vector<SOUI::SStringA> ips;

    void Close() {
        std::lock_guard<std::mutex> guard(lock);
        closed = true;
    }
};

struct Task {
    std::shared_ptr<Batch> batch;
    size_t index = 0;
    std::string host;
    ResolveRoutine routine;
};

void RunTask(const Task& task) {
    Batch& batch = *task.batch;
    {
        std::lock_guard<std::mutex> guard(batch.lock);
        if (batch.closed)
            return;
    }
    auto job = std::make_shared<ResolveJob>();
    bool returned = true;
    try {
        job->host = task.host;
        task.routine(job);
    } catch (...) {
        returned = false;  // a lookup that throws found nothing
    }
    std::lock_guard<std::mutex> guard(batch.lock);
    if (batch.closed)
        return;
    batch.finished[task.index] = 1;
    if (returned)
        batch.ips[task.index] = job->ip;
    if (--batch.left == 0)
        batch.done.Set();
}

}  // namespace resolve_pool

struct CResolvePool::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<resolve_pool::Task> queue;
    size_t maxWorkers = 0;
    size_t workers = 0;
    size_t idle = 0;
    bool closing = false;

    static void Work(const std::shared_ptr<Shared>& shared);
    // Starts workers for the queue, up to the bound (lock held).
    void StartWorkersLocked(const std::shared_ptr<Shared>& self);
};

void CResolvePool::Shared::Work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->lock);
    for (;;) {  // counted as idle here (by its starter the first time)
        const bool woken = shared->wake.wait_for(
            lock, kIdleEnd, [&] { return shared->closing || !shared->queue.empty(); });
        --shared->idle;
        if (!woken || shared->queue.empty()) {
            --shared->workers;
            return;
        }
        resolve_pool::Task task = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        resolve_pool::RunTask(task);
        task = resolve_pool::Task();  // the routine's captures go before the lock is taken again
        lock.lock();
        ++shared->idle;
    }
}

void CResolvePool::Shared::StartWorkersLocked(const std::shared_ptr<Shared>& self) {
    while (workers < maxWorkers && queue.size() > idle) {
        const plat::ThreadHandle worker = plat::ThreadHandle::Start([self] { Work(self); });
        if (!worker)
            return;  // the workers there are take the queue
        ++workers;
        ++idle;
    }
}

CResolvePool::CResolvePool(size_t workers) : m_shared(std::make_shared<Shared>()) {
    m_shared->maxWorkers = std::max<size_t>(workers, 1);
}

CResolvePool::~CResolvePool() {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->closing = true;
    m_shared->wake.notify_all();
}

bool CResolvePool::Run(std::vector<Lookup>& lookups, plat::DWORD networkMs, const Quit& quit) {
    if (lookups.empty())
        return true;
    auto batch = std::make_shared<resolve_pool::Batch>();
    batch->left = lookups.size();
    batch->finished.assign(lookups.size(), 0);
    batch->ips.resize(lookups.size());
    // However the wait ends, nothing more of this batch is taken.
    struct Closer {
        resolve_pool::Batch& batch;
        ~Closer() { batch.Close(); }
    } closer{*batch};

    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        for (size_t i = 0; i < lookups.size(); ++i)
            m_shared->queue.push_back(
                resolve_pool::Task{batch, i, lookups[i].host, lookups[i].routine});
        m_shared->StartWorkersLocked(m_shared);
        m_shared->wake.notify_all();
    }

    std::vector<plat::WaitHandle> handles{batch->done};
    if (quit.event)
        handles.push_back(quit.event);
    const Clock::time_point end = Clock::now() + plat::NetworkDuration(networkMs);
    bool quitted = false;
    for (;;) {
        if (quit.flag && quit.flag()) {
            quitted = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        Clock::duration slice = end - now;
        if (quit.flag)
            slice = std::min<Clock::duration>(slice, kQuitFlagPoll);
        const plat::DWORD woke = plat::WaitForMultipleObjects(handles, false, ScaledMs(slice));
        if (woke == plat::kWaitObject0)
            break;
        if (woke == plat::kWaitObject0 + 1) {
            quitted = true;
            break;
        }
    }

    std::lock_guard<std::mutex> guard(batch->lock);
    batch->closed = true;
    for (size_t i = 0; i < lookups.size(); ++i) {
        lookups[i].inTime = batch->finished[i] != 0;
        if (lookups[i].inTime)
            lookups[i].ip = std::move(batch->ips[i]);
    }
    return !quitted;
}

size_t CResolvePool::WorkerCount() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->workers;
}
