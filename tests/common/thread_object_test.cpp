#include "common/thread_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/logger.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits up to half a minute of real time (threads start late on a busy machine).
template <typename Pred>
bool WaitUntil(Pred pred) {
    const Clock::time_point until = Clock::now() + std::chrono::seconds(30);
    while (!pred() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

// State the worker touches lives outside the object, so a test may end the object while the
// worker is still inside Run.
struct Control {
    plat::EventHandle release = plat::EventHandle::Create(true, false);
    plat::EventHandle entered = plat::EventHandle::Create(true, false);
    std::atomic<int> runs{0};
    std::atomic<int> sawStop{0};
};

class Worker : public CThreadObject {
public:
    enum class Mode { kQuick, kPollStop, kIgnoreStop, kThrow };
    Worker(std::shared_ptr<Control> control, Mode mode) : m_control(control), m_mode(mode) {}
    ~Worker() override { EndThread(1000); }

    using CThreadObject::IsStopRequested;

private:
    int Run() override {
        const std::shared_ptr<Control> control = m_control;  // kept for the whole run
        control->runs++;
        switch (m_mode) {
            case Mode::kQuick:
                return 7;
            case Mode::kPollStop:
                while (!IsStopRequested())
                    plat::Sleep(1);
                control->sawStop++;
                return 1;
            case Mode::kIgnoreStop:
                control->release.Wait(plat::kInfinite);
                return 2;
            case Mode::kThrow:
                throw std::runtime_error("bad reply");
        }
        return 0;
    }

    std::shared_ptr<Control> m_control;
    Mode m_mode;
};

TEST(ThreadObject, StartsAShortRunThatEndsBeforeTheWait) {
    auto control = std::make_shared<Control>();
    Worker worker(control, Worker::Mode::kQuick);
    for (int i = 1; i <= 20; ++i) {
        while (worker.IsRunning())
            plat::Sleep(1);
        ASSERT_EQ(worker.BeginThread(), 1) << i;  // never hangs on the running event
    }
    EXPECT_TRUE(WaitUntil([&] { return control->runs == 20; }));
    EXPECT_EQ(control->runs.load(), 20);
}

TEST(ThreadObject, StartsOnceWhileRunningAndStopsOnRequest) {
    auto control = std::make_shared<Control>();
    Worker worker(control, Worker::Mode::kPollStop);
    EXPECT_EQ(worker.EndThread(10), 1);  // idle: at once
    ASSERT_EQ(worker.BeginThread(), 1);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_EQ(worker.BeginThread(), 0);
    EXPECT_TRUE(WaitUntil([&] { return control->runs != 0; }));
    EXPECT_EQ(control->runs.load(), 1);

    EXPECT_EQ(worker.EndThread(5000), 1);
    EXPECT_EQ(control->sawStop.load(), 1);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.IsStopRequested());

    // The next start clears the stop request.
    ASSERT_EQ(worker.BeginThread(), 1);
    EXPECT_FALSE(worker.IsStopRequested());
    EXPECT_EQ(worker.EndThread(5000), 1);
}

TEST(ThreadObject, EndThreadLeavesAThreadThatIgnoresTheStopToFinish) {
    auto control = std::make_shared<Control>();
    auto worker = std::make_unique<Worker>(control, Worker::Mode::kIgnoreStop);
    ASSERT_EQ(worker->BeginThread(), 1);
    const auto start = Clock::now();
    EXPECT_EQ(worker->EndThread(50), 1);
    EXPECT_GE(MsSince(start), 45);
    EXPECT_TRUE(worker->IsRunning());  // not terminated

    control->release.Set();
    worker.reset();
    EXPECT_EQ(control->runs.load(), 1);
}

// Ends nothing itself, so the base destructor is the last guard.
class BareWorker : public CThreadObject {
public:
    explicit BareWorker(std::shared_ptr<Control> control) : m_control(std::move(control)) {}

private:
    int Run() override {
        const std::shared_ptr<Control> control = m_control;
        control->entered.Set();
        control->release.Wait(plat::kInfinite);
        control->runs++;
        return 0;
    }
    std::shared_ptr<Control> m_control;
};

TEST(ThreadObject, DestructorWaitsForAThreadPastItsTimeOut) {
    plat::SetTimeScale(0.01);  // the destructor's 1000 ms become 10 ms
    auto control = std::make_shared<Control>();
    auto worker = std::make_unique<BareWorker>(control);
    ASSERT_EQ(worker->BeginThread(), 1);
    // The base destructor guards a thread that is inside Run; before that, only the derived
    // class can end its own thread (it must, in its destructor).
    ASSERT_TRUE(control->entered.Wait(plat::kInfinite));
    const auto start = Clock::now();
    std::thread releaser([control] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        control->release.Set();
    });
    worker.reset();  // never frees the object while Run executes
    EXPECT_TRUE(control->release.Wait(0)) << "returned before the release";
    EXPECT_GE(MsSince(start), 150);
    EXPECT_EQ(control->runs.load(), 1);
    releaser.join();
    plat::SetTimeScale(0);
}

TEST(ThreadObject, DestroyingAnIdleObjectDoesNotWait) {
    // Waits run ten times slower: a destructor that waited would take ten seconds.
    plat::SetTimeScale(10);
    auto control = std::make_shared<Control>();
    Clock::time_point start;
    {
        Worker never(control, Worker::Mode::kIgnoreStop);
        Worker finished(control, Worker::Mode::kQuick);
        ASSERT_EQ(finished.BeginThread(), 1);
        EXPECT_TRUE(WaitUntil([&] { return !finished.IsRunning(); }));
        start = Clock::now();
    }
    const long long took = MsSince(start);
    plat::SetTimeScale(0);
    EXPECT_LT(took, 5000);
}

// A Run that throws ends the thread, not the program: the object is idle again, can start
// anew, and the failure is logged.
TEST(ThreadObject, ARunThatThrowsEndsLikeOneThatFailed) {
    plat::LogCapture log;
    auto control = std::make_shared<Control>();
    Worker worker(control, Worker::Mode::kThrow);
    ASSERT_EQ(worker.BeginThread(), 1);
    const auto start = Clock::now();
    while (!log.Contains(L"线程异常：bad reply") && MsSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.Contains(L"线程异常：bad reply"));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.BeginThread(), 1);
    EXPECT_EQ(worker.EndThread(5000), 1);
    EXPECT_EQ(control->runs.load(), 2);
}

}  // namespace
