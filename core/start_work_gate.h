// Work the start holds back until the first window is on the screen: held before the start
// makes its workers, released once the window has shown its first frame. A worker that awaits
// the gate goes on when it is released, or by itself after the limit of real time (the window
// may never come).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CStartWorkGate {
public:
    void Hold();
    void Release();
    // Returns at once while the gate is not held.
    void Await(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_released;
    bool m_held = false;
};
