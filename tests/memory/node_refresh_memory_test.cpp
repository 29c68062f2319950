// A client left running refreshes its node list again and again: through the real controller,
// the memory it holds after many refreshes of a large list is the memory after two.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "list_memory_fixture.h"

namespace refresh_memory {

constexpr size_t kMiB = 1024 * 1024;
constexpr int kNodes = 1000;
constexpr int kRefreshes = 40;
constexpr size_t kGrowthBound = 10 * kMiB;

class NodeRefreshMemory : public testsupport::ListMemoryFixture {
protected:
    // Nodes without addresses (no lookup, and a latency test that ends at once), or with a
    // probe address of the loopback that nothing answers: each node's probe then waits out
    // its time, and the list's latency test outlasts many refreshes.
    void ServeNodes(const std::string& probeAddress) {
        std::vector<devserver::Node> nodes(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            nodes[i].id = 1000 + i;
            nodes[i].area_id = "4403";
            nodes[i].server_name = "深圳电信节点" + std::to_string(i);
            nodes[i].server_user = "1/2/3";
            nodes[i].ping_ip = probeAddress;
        }
        LogInWithNodes(std::move(nodes), kNodes);
    }

    // Live memory after the second and after the last of the refreshes, each made by `refresh`.
    template <typename RefreshFn>
    void Measure(const RefreshFn& refresh, size_t* afterTwo, size_t* afterAll) {
        const testsupport::ProcessAllocationPeak peak;
        for (int i = 1; i <= kRefreshes; ++i) {
            refresh();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(Core().GetNodeManage()->NodeCount(), static_cast<size_t>(kNodes));
            if (i == 2)
                *afterTwo = peak.Live();
        }
        *afterAll = peak.Live();
        std::printf("live: after 2 refreshes %.1f MiB, after %d %.1f MiB\n",
                    static_cast<double>(*afterTwo) / kMiB, kRefreshes,
                    static_cast<double>(*afterAll) / kMiB);
    }
};

TEST_F(NodeRefreshMemory, ManyRefreshesHoldWhatTwoHold) {
    ServeNodes("");
    size_t afterTwo = 0;
    size_t afterAll = 0;
    Measure([this] { Refresh(); }, &afterTwo, &afterAll);
    EXPECT_LE(afterAll, afterTwo + kGrowthBound);
}

// Refreshes that come while the latency test of the list before still runs (a thousand
// probes that are never answered take minutes): each test ends once a newer list's begins,
// and the memory stays what two refreshes hold.
TEST_F(NodeRefreshMemory, RefreshesDuringALongLatencyTestHoldWhatTwoHold) {
    ServeNodes("127.77.0.1");
    size_t afterTwo = 0;
    size_t afterAll = 0;
    Measure(
        [this] {
            const plat::ThreadHandle worker = RefreshOnUiThread();
            ASSERT_TRUE(worker);
            ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
            ASSERT_EQ(Core().m_nRefreshState.load(), 0);
        },
        &afterTwo, &afterAll);
    EXPECT_LE(afterAll, afterTwo + kGrowthBound);
}

}  // namespace refresh_memory
