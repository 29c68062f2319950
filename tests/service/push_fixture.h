// The push channel against the devserver's push server: a stand-in for the controller's push
// queue installed as the push sink, and a stand-in for the main window's push thread (the
// taker that clears g_bPushMessagePending). The channel is stopped and the sink removed at the
// end of each test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/user_state.h"
#include "platform/thread.h"
#include "service/push_channel.h"
#include "service/push_sink.h"
#include "tests/service/service_fixture.h"

namespace pushtest {

using Frames = std::vector<std::string>;

// Polls `done` in real time; false when it is still false after `timeout`.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The controller's push queue: a non-empty list is appended, an empty one empties the queue.
// The channel's calls are recorded with the (scaled) tick they came at.
class FakePushQueue {
public:
    struct Call {
        Frames frames;
        uint64_t tick;
    };

    // AddPushMessages.
    void Add(const Frames& frames) {
        std::lock_guard<std::mutex> lock(m_mutex);
        AddLocked(frames);
    }

    // AddPushMessages called by the push channel (through the sink): recorded.
    void AddFromChannel(Frames frames) {
        std::lock_guard<std::mutex> lock(m_mutex);
        AddLocked(frames);
        m_calls.push_back({std::move(frames), plat::GetTickCount64()});
        m_changed.notify_all();
    }

    Frames Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue;
    }

    std::vector<Call> Calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    bool WaitForCalls(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_calls.size() >= count; });
    }

private:
    void AddLocked(const Frames& frames) {
        if (frames.empty())
            m_queue.clear();
        else
            m_queue.insert(m_queue.end(), frames.begin(), frames.end());
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Frames m_queue;
    std::vector<Call> m_calls;
};

// The main window's push thread: one pass every `passMs` scaled milliseconds copies the queue;
// when the copy is not empty and the flag is set it takes the frames, empties the queue and
// clears the flag.
class FakeTaker {
public:
    FakeTaker(FakePushQueue& queue, plat::DWORD passMs) : m_queue(queue), m_passMs(passMs) {
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeTaker() {
        m_running = false;
        m_thread.join();
    }
    FakeTaker(const FakeTaker&) = delete;
    FakeTaker& operator=(const FakeTaker&) = delete;

    Frames Taken() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_taken;
    }

private:
    void Run() {
        while (m_running) {
            const Frames copy = m_queue.Get();
            if (!copy.empty() && g_bPushMessagePending != 0) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_taken.insert(m_taken.end(), copy.begin(), copy.end());
                }
                m_queue.Add({});
                g_bPushMessagePending = 0;
            }
            plat::Sleep(m_passMs);
        }
    }

    FakePushQueue& m_queue;
    const plat::DWORD m_passMs;
    std::atomic<bool> m_running{true};
    mutable std::mutex m_mutex;
    Frames m_taken;
    std::thread m_thread;
};

class PushTest : public servicetest::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        g_bPushMessagePending = 0;
        SetPushMessageSink([this](Frames frames) { queue.AddFromChannel(std::move(frames)); });
    }

    void TearDown() override {
        PushStop();
        SetPushMessageSink(nullptr);
        g_bPushMessagePending = 0;
        ServiceTest::TearDown();
    }

    // The devserver's push server (under Wine, its stand-in driven through the control site).
    auto& push() { return dev->Push(); }

    // Starts the client and connects it to the push server; fails the test unless it opens.
    void StartAndOpen() {
        PushStart();
        ASSERT_EQ(PushConnect(PushAddress()), 0);
        ASSERT_TRUE(WaitForStatus("Open")) << PushStatus();
        ASSERT_TRUE(push().WaitForOpen(1));
    }

    static bool WaitForStatus(const std::string& status,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return WaitUntil([&] { return PushStatus() == status; }, timeout);
    }

    FakePushQueue queue;
};

}  // namespace pushtest
