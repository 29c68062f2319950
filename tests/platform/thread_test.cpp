/*
 * Tests the plat layer of events, threads, multi-object waits, tick counts, local time and time
 * scaling. The fixtures share ScaledTime, whose destructor resets the time scale so a factor set
 * in one test never carries into the next. Tests start workers with ThreadHandle::Start and
 * coordinate them through EventHandle objects. They check wait results as kWaitObject0 plus an
 * index, kWaitTimeout or kWaitFailed. Time-scale tests compare the plat clock with real
 * milliseconds from steady_clock.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/config.h"

namespace {

using plat::DWORD;

using Clock = std::chrono::steady_clock;

// Real elapsed milliseconds on the steady clock, which the plat time scale does not touch;
// duration_cast truncates, so 29.9 ms counts as 29.
long long RealMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Runs the test at a given time scale and restores the configured one afterwards.
class ScaledTime : public ::testing::Test {
protected:
    // A scale of 0 returns to the configured scale.
    ~ScaledTime() override { plat::SetTimeScale(0); }
    // With a factor of 0.001, a plat Sleep(2000) is expected to take about 2 real ms.
    void Scale(double factor) { plat::SetTimeScale(factor); }
};

using Events = ScaledTime;
using Waits = ScaledTime;
using TimeScale = ScaledTime;
using Threads = ScaledTime;

// One event configuration and the two results expected from back-to-back zero-time polls.
struct EventCase {
    const char* name;
    bool manual;
    bool initial;
    DWORD first;   // result of the first poll
    DWORD second;  // result of a second poll right after
};

TEST_F(Events, InitialStateAndResetKind) {
    // A signalled auto-reset event is consumed by the first successful wait, so its second poll
    // times out; a manual-reset event stays signalled.
    const EventCase cases[] = {
        {"manual set stays set", true, true, plat::kWaitObject0, plat::kWaitObject0},
        {"auto set is consumed", false, true, plat::kWaitObject0, plat::kWaitTimeout},
        {"manual clear", true, false, plat::kWaitTimeout, plat::kWaitTimeout},
        {"auto clear", false, false, plat::kWaitTimeout, plat::kWaitTimeout},
    };
    for (const EventCase& c : cases) {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        const auto event = plat::EventHandle::Create(c.manual, c.initial);
        EXPECT_EQ(plat::WaitForSingleObject(event, 0), c.first);
        EXPECT_EQ(plat::WaitForSingleObject(event, 0), c.second);
    }
}

// Copies and WaitHandle conversions refer to one event, so a change through any of them shows
// through all.
TEST_F(Events, SetResetAndCopiesShareTheObject) {
    const auto event = plat::EventHandle::Create(true, false);
    const plat::EventHandle copy = event;
    EXPECT_TRUE(plat::SetEvent(event));
    EXPECT_TRUE(copy.IsSet());
    EXPECT_TRUE(copy.Wait(0));
    EXPECT_TRUE(plat::ResetEvent(copy));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));

    // Closing this WaitHandle copy empties only the copy; the event stays reachable through event
    // and copy.
    plat::WaitHandle closed = event;
    plat::CloseHandle(closed);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(event.Set());  // the other references live on

    // A default-constructed handle holds no object: Set and Reset return false, and a wait reports
    // kWaitFailed.
    const plat::EventHandle null;
    EXPECT_FALSE(null.Set());
    EXPECT_FALSE(null.Reset());
    EXPECT_EQ(plat::WaitForSingleObject(null, 0), plat::kWaitFailed);
}

TEST_F(Events, AutoResetReleasesOneWaiterPerSet) {
    const auto event = plat::EventHandle::Create(false, false);
    std::atomic<int> woken{0};
    // Counts only waits that return true.
    auto waiter = [&] {
        if (event.Wait(plat::kInfinite))
            ++woken;
    };
    const auto a = plat::ThreadHandle::Start(waiter);
    const auto b = plat::ThreadHandle::Start(waiter);

    event.Set();
    // Wait-any over the two threads returns kWaitObject0 plus the index of the thread that
    // finished. The 5000 ms bound keeps a broken event from hanging the test.
    const DWORD first = plat::WaitForMultipleObjects({a, b}, false, 5000);
    // Stops on a timeout or failure before the result is used to pick the other thread.
    ASSERT_LE(first, plat::kWaitObject0 + 1);
    // The other one is still waiting: one Set released one thread.
    const plat::ThreadHandle other = first == plat::kWaitObject0 ? b : a;
    // A 50 ms wait that times out shows the other thread is still blocked.
    EXPECT_FALSE(other.Wait(50));
    EXPECT_EQ(woken.load(), 1);
    // The released waiter consumed the signal.
    EXPECT_FALSE(event.IsSet());

    event.Set();
    EXPECT_TRUE(other.Wait(5000));
    EXPECT_EQ(woken.load(), 2);
}

TEST_F(Events, ManualResetReleasesEveryWaiter) {
    const auto event = plat::EventHandle::Create(true, false);
    std::vector<plat::WaitHandle> threads;
    for (int i = 0; i < 4; ++i) {
        threads.push_back(plat::ThreadHandle::Start([&] { event.Wait(plat::kInfinite); }));
    }
    // Before Set, wait-all over the four threads must time out within 30 ms.
    EXPECT_EQ(plat::WaitForMultipleObjects(threads, true, 30), plat::kWaitTimeout);
    event.Set();
    EXPECT_EQ(plat::WaitForMultipleObjects(threads, true, 5000), plat::kWaitObject0);
    // Releasing every waiter leaves a manual-reset event signalled.
    EXPECT_TRUE(event.IsSet());
}

TEST_F(Waits, WaitAnyGivesTheLowestSignalledIndexAndConsumesOnlyIt) {
    const auto e0 = plat::EventHandle::Create(false, false);
    const auto e1 = plat::EventHandle::Create(false, true);
    const auto e2 = plat::EventHandle::Create(false, true);
    const std::vector<plat::WaitHandle> all = {e0, e1, e2};

    // e1 and e2 are both signalled; the lowest index, 1, is returned and only e1 is consumed.
    EXPECT_EQ(plat::WaitForMultipleObjects(all, false, 0), plat::kWaitObject0 + 1);
    EXPECT_FALSE(e1.IsSet());
    EXPECT_TRUE(e2.IsSet());
    EXPECT_EQ(plat::WaitForMultipleObjects(all, false, 0), plat::kWaitObject0 + 2);
    // Every auto-reset event has now been consumed.
    EXPECT_EQ(plat::WaitForMultipleObjects(all, false, 0), plat::kWaitTimeout);

    // A later signal from another thread ends a waiting wait-any with its index.
    const auto setter = plat::ThreadHandle::Start([&] {
        plat::Sleep(20);
        e2.Set();
    });
    EXPECT_EQ(plat::WaitForMultipleObjects(all, false, plat::kInfinite), plat::kWaitObject0 + 2);
    // Joins the setter before e2, which it holds by reference, goes out of scope.
    setter.Wait(plat::kInfinite);
}

TEST_F(Waits, WaitAllNeedsEveryObjectAndConsumesThemTogether) {
    const auto manual = plat::EventHandle::Create(true, true);
    const auto autoA = plat::EventHandle::Create(false, true);
    const auto autoB = plat::EventHandle::Create(false, false);
    const std::vector<plat::WaitHandle> all = {manual, autoA, autoB};

    // Not all set: nothing is consumed.
    EXPECT_EQ(plat::WaitForMultipleObjects(all, true, 20), plat::kWaitTimeout);
    // A wait-all that times out consumes nothing, so autoA is still set.
    EXPECT_TRUE(autoA.IsSet());

    const auto setter = plat::ThreadHandle::Start([&] {
        plat::Sleep(20);
        autoB.Set();
    });
    // Wait-all succeeds only after autoB is set and then returns kWaitObject0, never an index.
    EXPECT_EQ(plat::WaitForMultipleObjects(all, true, 5000), plat::kWaitObject0);
    EXPECT_TRUE(manual.IsSet());
    EXPECT_FALSE(autoA.IsSet());
    EXPECT_FALSE(autoB.IsSet());
    setter.Wait(plat::kInfinite);
}

TEST_F(Waits, MixedEventsAndThreads) {
    const auto stop = plat::EventHandle::Create(true, false);
    const auto worker = plat::ThreadHandle::Start([] { plat::Sleep(10); });
    EXPECT_EQ(plat::WaitForMultipleObjects({stop, worker}, false, 5000), plat::kWaitObject0 + 1);
    // A finished thread stays signalled.
    EXPECT_EQ(plat::WaitForSingleObject(worker, 0), plat::kWaitObject0);
    EXPECT_EQ(plat::WaitForSingleObject(worker, 0), plat::kWaitObject0);
}

TEST_F(Waits, BadArgumentsFail) {
    const auto event = plat::EventHandle::Create(true, true);
    // An empty list fails.
    EXPECT_EQ(plat::WaitForMultipleObjects({}, false, 0), plat::kWaitFailed);
    EXPECT_EQ(plat::WaitForMultipleObjects({event, plat::EventHandle()}, false, 0),
              plat::kWaitFailed);
    // The same handle twice fails for wait-all but succeeds for wait-any.
    EXPECT_EQ(plat::WaitForMultipleObjects({event, event}, true, 0), plat::kWaitFailed);
    EXPECT_EQ(plat::WaitForMultipleObjects({event, event}, false, 0), plat::kWaitObject0);
    std::vector<plat::WaitHandle> many;
    // The loop runs kMaximumWaitObjects + 1 times, one handle over the limit; after pop_back the
    // list is exactly at the limit.
    for (DWORD i = 0; i <= plat::kMaximumWaitObjects; ++i) {
        many.push_back(plat::EventHandle::Create(true, true));
    }
    EXPECT_EQ(plat::WaitForMultipleObjects(many, false, 0), plat::kWaitFailed);
    many.pop_back();
    EXPECT_EQ(plat::WaitForMultipleObjects(many, true, 0), plat::kWaitObject0);
}

TEST_F(TimeScale, SleepsWaitsAndTicksScaleTogether) {
    // At 0.001, the 2000 ms sleep and the 20000 ms wait together take about 22 real ms, well under
    // the 1000 ms checked below.
    Scale(0.001);
    const auto start = Clock::now();
    const DWORD tick0 = plat::GetTickCount();
    plat::Sleep(2000);
    const DWORD tick1 = plat::GetTickCount();
    const auto event = plat::EventHandle::Create(true, false);
    EXPECT_EQ(plat::WaitForSingleObject(event, 20000), plat::kWaitTimeout);
    const DWORD tick2 = plat::GetTickCount();
    EXPECT_LT(RealMs(start), 1000);
    // Ticks follow the scaled time: at least the scaled durations, in DWORD arithmetic.
    EXPECT_GE(static_cast<DWORD>(tick1 - tick0), 2000u);
    EXPECT_GE(static_cast<DWORD>(tick2 - tick1), 20000u);
    // The upper bound catches ticks that run far faster than the scale.
    EXPECT_LT(static_cast<DWORD>(tick2 - tick0), 2000000u);
}

TEST_F(TimeScale, NetworkTimeOutsKeepARealFloorUnderTheScale) {
    // Restored after the loop, so later tests see the original configuration.
    const plat::PlatformConfig saved = plat::Config();
    struct Case {
        double scale;
        DWORD ms;
        DWORD floorMs;
        long long expectMs;
    } const cases[] = {
        {0.01, 20000, 5000, 5000},  // scaled to 200 ms: the floor holds
        {0.01, 3000, 5000, 3000},   // a time-out below the floor stays whole
        {0.5, 20000, 5000, 10000},  // scaled above the floor: the scale holds
        {1.0, 20000, 5000, 20000},  // real time
        {0.01, 20000, 0, 200},      // no floor: fully scaled
        {2.0, 1000, 5000, 2000},    // a slower clock lengthens it
    };
    // The table expects the larger of ms times scale and the smaller of ms and the floor. Example:
    // 0.01, 20000 ms, floor 5000 gives max(200, 5000) = 5000.
    for (const Case& c : cases) {
        Scale(c.scale);
        // Starts from the saved configuration so each case changes only the floor.
        plat::PlatformConfig config = saved;
        config.networkFloorMs = c.floorMs;
        plat::SetConfig(config);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(plat::NetworkDuration(c.ms));
        EXPECT_EQ(ms.count(), c.expectMs) << "scale " << c.scale << ", " << c.ms << " ms";
    }
    plat::SetConfig(saved);
}

TEST_F(TimeScale, TicksFollowRealTimeAtScaleOneAndNeverJumpBack) {
    const auto start = Clock::now();
    const uint64_t t0 = plat::GetTickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t t1 = plat::GetTickCount64();
    // 29 rather than 30 allows for ms truncation at the two reads.
    EXPECT_GE(t1 - t0, 29u);
    // The tick advance must not exceed the real time that passed, plus 1 ms of rounding.
    EXPECT_LE(t1 - t0, static_cast<uint64_t>(RealMs(start) + 1));

    Scale(0.001);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const uint64_t t2 = plat::GetTickCount64();
    // At 0.001, 5 real ms should advance the count by about 5000; 4000 leaves room for timing.
    EXPECT_GE(t2 - t1, 4000u);
    Scale(0);  // back to the configured scale: the count goes on from where it was
    const uint64_t t3 = plat::GetTickCount64();
    // Returning to the configured scale must not move the count backwards or jump it far ahead.
    EXPECT_GE(t3, t2);
    EXPECT_LT(t3 - t2, 1000u);
}

TEST_F(Threads, ResultsAndExitCodes) {
    // Start accepts a callable returning DWORD, whose value becomes the exit code, or returning
    // nothing, which gives 0.
    const auto counted = plat::ThreadHandle::Start([]() -> DWORD { return 42; });
    const auto plain = plat::ThreadHandle::Start([] {});
    ASSERT_TRUE(counted);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(counted.Wait(plat::kInfinite));
    EXPECT_TRUE(plain.Wait(plat::kInfinite));
    EXPECT_EQ(counted.ExitCode(), 42u);
    EXPECT_EQ(plain.ExitCode(), 0u);
    EXPECT_FALSE(counted.IsRunning());

    // Move-only captures are accepted, and captures are released by the time a wait returns.
    auto shared = std::make_shared<int>(5);
    auto owned = std::make_unique<int>(6);
    const auto holder = plat::ThreadHandle::Start(
        [shared, owned = std::move(owned)]() -> DWORD { return *shared + *owned; });
    EXPECT_TRUE(holder.Wait(plat::kInfinite));
    EXPECT_EQ(holder.ExitCode(), 11u);
    // A count of 1 shows the thread's copy was released before Wait returned.
    EXPECT_EQ(shared.use_count(), 1);

    const plat::ThreadHandle null;
    // Wait on a null ThreadHandle reports true, yet WaitForSingleObject on it reports kWaitFailed.
    EXPECT_TRUE(null.Wait(0));
    EXPECT_FALSE(null.IsRunning());
    EXPECT_EQ(plat::WaitForSingleObject(null, 0), plat::kWaitFailed);
}

TEST_F(Threads, TimedOutWaitLeavesTheThreadToFinish) {
    // At 0.01, the 1000 ms wait below lasts about 10 real ms.
    Scale(0.01);
    const auto release = plat::EventHandle::Create(true, false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Captures by value so the worker keeps its own event and flag copies.
    const auto worker = plat::ThreadHandle::Start([release, finished]() -> DWORD {
        release.Wait(plat::kInfinite);
        finished->store(true);
        return 7;
    });
    EXPECT_FALSE(worker.Wait(1000));  // 10 ms real
    EXPECT_TRUE(worker.IsRunning());
    // While the thread runs, ExitCode reports kStillActive.
    EXPECT_EQ(worker.ExitCode(), plat::kStillActive);

    // Another thread can wait on a copy; the thread ends on its own and runs to completion.
    const plat::ThreadHandle copy = worker;
    // The watcher's exit code is the bool from Wait, so true shows up as 1.
    const auto watcher = plat::ThreadHandle::Start([copy] { return copy.Wait(plat::kInfinite); });
    release.Set();
    EXPECT_TRUE(watcher.Wait(plat::kInfinite));
    EXPECT_EQ(watcher.ExitCode(), 1u);
    EXPECT_TRUE(finished->load());
    EXPECT_EQ(worker.ExitCode(), 7u);
}

TEST_F(Threads, IdsOfProcessAndThreads) {
    EXPECT_EQ(plat::CurrentPid(), static_cast<DWORD>(::getpid()));
    const DWORD mine = plat::CurrentTid();
    std::atomic<DWORD> theirs{0};
    // Waits on the temporary handle so the thread id has been stored before it is read.
    plat::ThreadHandle::Start([&] { theirs = plat::CurrentTid(); }).Wait(plat::kInfinite);
    EXPECT_NE(theirs.load(), 0u);
    EXPECT_NE(theirs.load(), mine);
}

TEST(LocalTime, MatchesTheWallClock) {
    const std::time_t now = std::time(nullptr);
    std::tm expected{};
    // Converts through the same LocalTime helper so both sides use one time zone.
    ASSERT_TRUE(plat::LocalTime(now, &expected));
    const plat::SystemTime st = plat::GetLocalTime();
    // tm_year counts from 1900 and tm_mon from 0.
    EXPECT_EQ(st.wYear, expected.tm_year + 1900);
    EXPECT_EQ(st.wMonth, expected.tm_mon + 1);
    EXPECT_LT(st.wMilliseconds, 1000);
    EXPECT_FALSE(plat::LocalTime(now, nullptr));
}

}  // namespace
