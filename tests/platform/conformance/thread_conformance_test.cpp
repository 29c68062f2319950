// Events, waits, threads and the scaled clock.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using ThreadConformance = conformance::Conformance;

TEST_F(ThreadConformance, EventRules) {
    auto manual = plat::EventHandle::Create(true, false);
    auto autoReset = plat::EventHandle::Create(false, true);
    EXPECT_EQ(plat::kWaitTimeout, plat::WaitForSingleObject(manual, 0));
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForSingleObject(autoReset, 0));
    EXPECT_EQ(plat::kWaitTimeout, plat::WaitForSingleObject(autoReset, 0));  // consumed
    EXPECT_TRUE(plat::SetEvent(manual));
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForSingleObject(manual, 0));
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForSingleObject(manual, 0));  // stays set
    EXPECT_TRUE(plat::ResetEvent(manual));
    EXPECT_FALSE(manual.IsSet());
    EXPECT_EQ(plat::kWaitFailed, plat::WaitForSingleObject(plat::EventHandle(), 0));
}

TEST_F(ThreadConformance, WaitForMultiple) {
    auto a = plat::EventHandle::Create(false, false);
    auto b = plat::EventHandle::Create(false, true);
    auto c = plat::EventHandle::Create(true, true);
    EXPECT_EQ(plat::kWaitObject0 + 1, plat::WaitForMultipleObjects({a, b, c}, false, 0));
    EXPECT_EQ(plat::kWaitObject0 + 2, plat::WaitForMultipleObjects({a, b, c}, false, 0));
    EXPECT_EQ(plat::kWaitTimeout, plat::WaitForMultipleObjects({a, c}, true, 10));
    a.Set();
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForMultipleObjects({a, c}, true, 0));
    EXPECT_FALSE(a.IsSet());  // consumed together
    EXPECT_EQ(plat::kWaitFailed, plat::WaitForMultipleObjects({}, false, 0));
    // The same object twice is refused only by a wait for all, as the Windows kernel does.
    EXPECT_EQ(plat::kWaitFailed, plat::WaitForMultipleObjects({c, c}, true, 0));
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForMultipleObjects({c, c}, false, 0));
}

TEST_F(ThreadConformance, ThreadsEndWithTheirCode) {
    auto go = plat::EventHandle::Create(true, false);
    auto thread = plat::ThreadHandle::Start([go]() -> DWORD {
        go.Wait(plat::kInfinite);
        return 7;
    });
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(plat::kStillActive, thread.ExitCode());
    EXPECT_EQ(plat::kWaitTimeout, plat::WaitForSingleObject(thread, 10));
    go.Set();
    EXPECT_TRUE(thread.Wait(plat::kInfinite));
    EXPECT_EQ(7u, thread.ExitCode());
    EXPECT_EQ(plat::kWaitObject0, plat::WaitForSingleObject(thread, 0));  // stays signalled
}

// A function that throws ends its thread, not the process: the handler hears why, the
// thread's handle is signalled with the exception's code, and other threads go on.
TEST_F(ThreadConformance, AThreadWhoseFunctionThrowsEndsAloneAndSaysWhy) {
    static std::mutex lock;
    static std::vector<std::string> told;
    told.clear();
    const plat::ThreadFailureHandler before = plat::SetThreadFailureHandler([](const char* what) {
        std::lock_guard<std::mutex> hold(lock);
        told.push_back(what);
    });
    auto failing = plat::ThreadHandle::Start([]() -> DWORD { throw std::runtime_error("reply"); });
    auto odd = plat::ThreadHandle::Start([] { throw 42; });
    ASSERT_TRUE(failing && odd);
    EXPECT_TRUE(failing.Wait(plat::kInfinite));
    EXPECT_TRUE(odd.Wait(plat::kInfinite));
    plat::SetThreadFailureHandler(before);
    EXPECT_EQ(plat::kThreadExceptionExitCode, failing.ExitCode());
    EXPECT_EQ(plat::kThreadExceptionExitCode, odd.ExitCode());
    std::sort(told.begin(), told.end());
    EXPECT_EQ((std::vector<std::string>{"", "reply"}), told);

    // Without a handler the thread ends all the same.
    auto unheard = plat::ThreadHandle::Start([] { throw std::bad_alloc(); });
    EXPECT_TRUE(unheard.Wait(plat::kInfinite));
    EXPECT_EQ(plat::kThreadExceptionExitCode, unheard.ExitCode());
    auto next = plat::ThreadHandle::Start([]() -> DWORD { return 5; });
    EXPECT_TRUE(next.Wait(plat::kInfinite));
    EXPECT_EQ(5u, next.ExitCode());
}

// A start the test fault refuses fails as CreateThread does without room for a thread: no
// handle, the error ERROR_NOT_ENOUGH_MEMORY, and the function released unrun before Start
// returns. Other names start as always, and so does the same name once the fault is gone.
TEST_F(ThreadConformance, ARefusedStartRunsNothingAndSaysWhy) {
    plat::SetThreadStartFaultForTest(
        [](const std::wstring& name) { return name == L"RefusedThread"; });
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<std::atomic<bool>> held = ran;
    plat::DWORD error = 0;
    plat::ThreadHandle refused = plat::ThreadHandle::Start(
        L"RefusedThread", [ran = std::move(ran)] { *ran = true; }, &error);
    EXPECT_FALSE(refused);
    EXPECT_EQ(plat::kErrorNotEnoughMemory, error);
    EXPECT_TRUE(held.expired());  // the function's captures are gone

    plat::ThreadHandle other = plat::ThreadHandle::Start(
        L"OtherThread", []() -> DWORD { return 3; }, &error);
    ASSERT_TRUE(other);
    EXPECT_EQ(0u, error);
    EXPECT_TRUE(other.Wait(plat::kInfinite));
    EXPECT_EQ(3u, other.ExitCode());

    plat::SetThreadStartFaultForTest(nullptr);
    error = 1;
    plat::ThreadHandle again = plat::ThreadHandle::Start(
        L"RefusedThread", []() -> DWORD { return 4; }, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(0u, error);
    EXPECT_TRUE(again.Wait(plat::kInfinite));
    EXPECT_EQ(4u, again.ExitCode());
}

// With a scale of 0.01 a 20 s wait takes 200 ms of real time, and the tick count runs fast.
TEST_F(ThreadConformance, WaitsAndTicksAreScaled) {
    auto never = plat::EventHandle::Create(true, false);
    const uint64_t before = plat::GetTickCount64();
    EXPECT_EQ(plat::kWaitTimeout, plat::WaitForSingleObject(never, 20000));
    plat::Sleep(5000);
    const uint64_t elapsed = plat::GetTickCount64() - before;
    EXPECT_GE(elapsed, 24000u);
    EXPECT_LT(elapsed, 25000u * 20);
}

}  // namespace
