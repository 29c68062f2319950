// The kit's own work off the UI thread (a window's images decoded beside its set-up): pieces
// run one after another, in the order they were handed over, on one thread made when there is
// work and ended when there is none left. Once RunBelowNormal was called the pieces that start
// run at a priority below the other threads' (a piece yields to the UI thread and to the window
// system it waits for); before, at the program's start, what they decode is what the first
// window's first frame waits for, and on a busy machine a thread below normal priority
// would leave the UI thread to decode it again itself. A piece still waiting can be
// withdrawn by the owner named with it (a window hidden before its images were needed). Wait
// returns once the piece running has ended and none waits, so what the work uses can go after it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace SOUI {
namespace detail {

class SBackgroundWork {
public:
    ~SBackgroundWork();
    // Queues `work`; nothing when no thread can be made.
    void Run(std::function<void()> work, const void* owner = nullptr);
    // Drops the owner's pieces that have not started.
    void Cancel(const void* owner);
    // Drops every piece that has not started.
    void CancelAll();
    void Wait();
    // Pieces that start from now on run below normal priority.
    void RunBelowNormal() { m_belowNormal = true; }

private:
    struct Piece {
        std::function<void()> work;
        const void* owner;
    };
    void Drain();

    std::mutex m_lock;
    std::condition_variable m_ended;
    std::deque<Piece> m_queue;
    bool m_running = false;  // a thread drains the queue
    std::atomic<bool> m_belowNormal{false};
};

// Puts the calling thread below the threads of normal priority (background_priority_*).
void LowerThreadPriority();

}  // namespace detail
}  // namespace SOUI
