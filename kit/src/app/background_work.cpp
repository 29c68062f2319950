/*
 * Runs the queue of background pieces. Run appends under m_lock and starts a detached thread only
 * when none is draining. Drain takes pieces one at a time and runs each with the lock released,
 * then clears m_running and signals m_ended once the queue is empty. Cancel and CancelAll reach
 * only pieces not yet started, and Wait sleeps until m_running is false.
 */
#include "app/background_work.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace SOUI {
namespace detail {

SBackgroundWork::~SBackgroundWork() {
    // Cancelling first means Wait covers only the piece already running.
    CancelAll();
    Wait();
}

void SBackgroundWork::Run(std::function<void()> work, const void* owner) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(Piece{std::move(work), owner});
    if (m_running)
        return;
    try {
        std::thread([this] { Drain(); }).detach();
        // Drain needs m_lock, which Run still holds, so it cannot see an empty queue before
        // m_running is true.
        m_running = true;
    } catch (const std::system_error&) {
        // With no thread running the queue was empty, so only this piece is dropped.
        m_queue.clear();
    }
}

void SBackgroundWork::Drain() {
    bool lowered = false;
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_queue.empty()) {
        std::function<void()> work = std::move(m_queue.front().work);
        m_queue.pop_front();
        guard.unlock();
        if (!lowered && m_belowNormal) {
            LowerThreadPriority();
            lowered = true;
        }
        work();
        work = nullptr;  // what it holds goes before the wait ends
        guard.lock();
    }
    m_running = false;
    m_ended.notify_all();
}

void SBackgroundWork::Cancel(const void* owner) {
    std::deque<Piece> dropped;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(m_lock);
    // stable_partition keeps the surviving pieces in their order.
    const auto kept = std::stable_partition(m_queue.begin(), m_queue.end(),
                                            [owner](const Piece& p) { return p.owner != owner; });
    std::move(kept, m_queue.end(), std::back_inserter(dropped));
    m_queue.erase(kept, m_queue.end());
}

void SBackgroundWork::CancelAll() {
    std::deque<Piece> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_queue);
}

void SBackgroundWork::Wait() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_ended.wait(guard, [this] { return !m_running; });
}

}  // namespace detail
}  // namespace SOUI
