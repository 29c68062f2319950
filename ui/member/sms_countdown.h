// The 60-second countdown of an SMS-code button: a thread that fires one tick per second, 61
// ticks with the counter at 0, 1, ..., 60 when each is fired. The tick handler on the UI thread
// reads Count(). One countdown per counter: Start ends the one that runs first, and Stop (also
// the destructor) ends it before the window that owns it goes.
//
//   m_bindCountdown.Start([this] { FireThreadEvent<EventThreadCodeMember>(this); });
//   ... on each tick: if (m_bindCountdown.Count() < 60) ...
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/thread.h"

class CSmsCountdown {
public:
    static constexpr int kSeconds = 60;
    static constexpr int kTicks = 61;

    CSmsCountdown() = default;
    ~CSmsCountdown();
    CSmsCountdown(const CSmsCountdown&) = delete;
    CSmsCountdown& operator=(const CSmsCountdown&) = delete;

    // Starts a countdown that calls fire once per tick (on its own thread).
    void Start(std::function<void()> fire);
    // Ends a running countdown: no tick is fired after it returns (bounded, pumping wait).
    void Stop();
    bool IsRunning() const;
    // Ticks fired so far, 0 to 61; 0 before any countdown.
    int Count() const { return m_counter ? m_counter->load() : 0; }

private:
    std::shared_ptr<std::atomic<int>> m_counter;
    plat::EventHandle m_stop;
    plat::ThreadHandle m_thread;
};
