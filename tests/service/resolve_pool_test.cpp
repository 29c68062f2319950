// The lookup workers of the node lists: one deadline for a whole list whatever its length, a
// bound on the workers that lookups which never end cannot break, and a quit that ends a wait
// at once.
#include "service/resolve_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lookups that never end until released, counting how many run at once.
struct HangingLookups {
    plat::EventHandle release = plat::EventHandle::Create(true, false);
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> mostAtOnce = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);

    ResolveRoutine Routine() const {
        return [release = release, running = running, most = mostAtOnce,
                started = started](const std::shared_ptr<ResolveJob>& job) -> plat::DWORD {
            ++*started;
            const int now = ++*running;
            int seen = most->load();
            while (now > seen && !most->compare_exchange_weak(seen, now)) {
            }
            release.Wait(plat::kInfinite);
            job->ip = "10.9.9.9";
            --*running;
            return 1;
        };
    }
    std::vector<CResolvePool::Lookup> List(size_t count, const std::string& prefix) const {
        std::vector<CResolvePool::Lookup> lookups(count);
        for (size_t i = 0; i < count; ++i) {
            lookups[i].host = prefix + std::to_string(i);
            lookups[i].routine = Routine();
        }
        return lookups;
    }
    // Lets every lookup end and waits (real time) until none runs.
    void ReleaseAll() const {
        release.Set();
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (running->load() != 0 && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

bool WaitFor(const std::atomic<int>& count, int atLeast) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (count.load() < atLeast) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ResolvePool, AThousandLookupsThatNeverEndGiveUpTogetherOnBoundedWorkers) {
    HangingLookups hanging;
    CResolvePool pool;
    auto first = hanging.List(1000, "never-");
    const auto start = Clock::now();
    EXPECT_TRUE(pool.Run(first, 1000, {}));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(10));  // not 1000 waits one after another
    EXPECT_TRUE(std::none_of(first.begin(), first.end(),
                             [](const CResolvePool::Lookup& l) { return l.inTime; }));

    // A second list while every worker still hangs: no thread more, and it ends by its own
    // deadline.
    auto second = hanging.List(100, "again-");
    const int startedBefore = hanging.started->load();
    const auto secondStart = Clock::now();
    pool.Run(second, 500, {});
    EXPECT_LT(Clock::now() - secondStart, std::chrono::seconds(10));
    EXPECT_EQ(hanging.started->load(), startedBefore);
    EXPECT_LE(hanging.mostAtOnce->load(), static_cast<int>(CResolvePool::kDefaultWorkers));
    EXPECT_LE(pool.WorkerCount(), CResolvePool::kDefaultWorkers);

    // Once the lookups end, the workers drop what the two lists left queued and serve again.
    hanging.ReleaseAll();
    std::vector<CResolvePool::Lookup> third(1);
    third[0].host = "answered";
    third[0].routine = [](const std::shared_ptr<ResolveJob>& job) {
        job->ip = "10.1.1.1";
        return plat::DWORD{1};
    };
    EXPECT_TRUE(pool.Run(third, 20000, {}));
    EXPECT_TRUE(third[0].inTime);
    EXPECT_EQ(third[0].ip, "10.1.1.1");
    EXPECT_LE(hanging.started->load(), startedBefore + static_cast<int>(pool.WorkerCount()));
    EXPECT_EQ(first[0].ip, "");  // a late answer reaches no lookup
}

TEST(ResolvePool, AQuitEndsTheWaitAtOnce) {
    const struct {
        const char* name;
        bool byEvent;
    } cases[] = {{"stop event", true}, {"quit flag", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HangingLookups hanging;
        CResolvePool pool;
        CResolvePool::Quit quit;
        auto flag = std::make_shared<std::atomic<bool>>(false);
        if (c.byEvent)
            quit.event = plat::EventHandle::Create(true, false);
        else
            quit.flag = [flag] { return flag->load(); };
        auto lookups = hanging.List(20, "never-");
        bool finished = true;
        Clock::time_point ended;
        std::thread waiter([&] {
            finished = pool.Run(lookups, 600000, quit);  // ten minutes
            ended = Clock::now();
        });
        ASSERT_TRUE(WaitFor(*hanging.started, 1));
        const auto quitAt = Clock::now();
        if (c.byEvent)
            quit.event.Set();
        else
            *flag = true;
        waiter.join();
        EXPECT_FALSE(finished);
        EXPECT_LT(ended - quitAt, std::chrono::seconds(5));
        hanging.ReleaseAll();
    }
}

}  // namespace
