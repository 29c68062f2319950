// The kit's own work on threads of their own (a window's images decoded beside its set-up).
// Each thread runs detached; Wait returns once every one started has ended, so what the work
// uses can go after it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace SOUI {
namespace detail {

class SBackgroundWork {
public:
    // Runs `work` on a new thread; nothing when no thread can be made.
    void Run(std::function<void()> work);
    void Wait();

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    int m_running = 0;
};

}  // namespace detail
}  // namespace SOUI
