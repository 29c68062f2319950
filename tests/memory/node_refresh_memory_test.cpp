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
    void SetUp() override {
        ListMemoryFixture::SetUp();
        // Nodes without addresses: no lookup, and a latency test that ends at once.
        std::vector<devserver::Node> nodes(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            nodes[i].id = 1000 + i;
            nodes[i].area_id = "4403";
            nodes[i].server_name = "深圳电信节点" + std::to_string(i);
            nodes[i].server_user = "1/2/3";
        }
        LogInWithNodes(std::move(nodes), kNodes);
    }
};

TEST_F(NodeRefreshMemory, ManyRefreshesHoldWhatTwoHold) {
    size_t afterTwo = 0;
    size_t afterAll = 0;
    {
        const testsupport::ProcessAllocationPeak peak;
        for (int i = 1; i <= kRefreshes; ++i) {
            Refresh();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(Core().GetNodeManage()->NodeCount(), static_cast<size_t>(kNodes));
            if (i == 2)
                afterTwo = peak.Live();
        }
        afterAll = peak.Live();
    }
    std::printf("live: after 2 refreshes %.1f MiB, after %d %.1f MiB\n",
                static_cast<double>(afterTwo) / kMiB, kRefreshes,
                static_cast<double>(afterAll) / kMiB);
    EXPECT_LE(afterAll, afterTwo + kGrowthBound);
}

}  // namespace refresh_memory
