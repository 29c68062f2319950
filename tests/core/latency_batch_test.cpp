// The batch pinger (nothing calls it) and the ping worker's teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "nodes_support.h"
#include "support/probe_responder.h"

namespace {

using nodestest::MakeNode;
using nodestest::ServeNodes;
using testsupport::WaitUntil;

class LatencyBatch : public testsupport::CoreTest {
protected:
    void Fetch() {
        plat::ThreadHandle worker = Core().RefreshNodeList();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    }
};

TEST_F(LatencyBatch, ScoresWeighLevelAndLoad) {
    std::vector<devserver::Node> nodes = {MakeNode(1, "a", "", ""), MakeNode(2, "b", "", "")};
    nodes[0].level = 2;
    nodes[0].online = 50;
    nodes[0].max_online = 200;
    nodes[1].level = 1;
    nodes[1].online = 0;
    nodes[1].max_online = 0;
    ServeNodes(dev, nodes);
    Fetch();
    CProxyNodeManage* manage = Core().GetNodeManage();
    ASSERT_EQ(manage->PingAll(), 1);
    EXPECT_EQ(manage->NeedPing(), 0);
    const std::vector<ProxyNode*>& shown = *manage->GetNodeList(2);
    ASSERT_EQ(shown.size(), 2u);
    // No addresses: latency 0, quality 0 ("No Ping"), then level and load.
    EXPECT_EQ(shown[0]->score, 800 + 20 + (100 - 50 * 100 / 200));
    EXPECT_EQ(shown[1]->score, 800 + 10);
    EXPECT_EQ(shown[0]->loss, L"100%");
    EXPECT_EQ(shown[0]->latency_text, L"No Ping");
    EXPECT_TRUE(CProxyNodeManage::CompareScore(shown[0], shown[1]));

    ProxyNode offset;
    offset.latency = 10;
    offset.latency_offset = L"-25";
    CProxyNodeManage::AddLatencyOffset(&offset);
    EXPECT_EQ(offset.latency, -15);
}

TEST_F(LatencyBatch, TeardownDoesNotWaitForEveryProbe) {
    // Forty silent nodes keep the ping worker for sixteen seconds (two rounds of a 200 ms wait
    // each, one node after the other); the exit ends it early: far fewer probes, far less time.
    constexpr int kNodes = 40;
    constexpr auto kBatch = std::chrono::milliseconds(kNodes * 2 * 200);
    plat::SetTimeScale(1.0);
    devserver::ProbeResponder silent("127.0.0.31", kProbePort, devserver::ProbeMode::kSilent);
    silent.Start();
    std::vector<devserver::Node> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(MakeNode(i + 1, "n" + std::to_string(i), "", "127.0.0.31"));
    ServeNodes(dev, nodes, kNodes);
    Fetch();
    ASSERT_TRUE(WaitUntil([&] { return silent.ProbesReceived() >= 1; }));
    const auto start = std::chrono::steady_clock::now();
    DestroyCore();
    EXPECT_LT(silent.ProbesReceived(), kNodes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBatch / 2);
    plat::SetTimeScale(0);
}

// Each list keeps only its own task and result, so the trim finds nothing to cut and leaves
// the newest.
TEST_F(LatencyBatch, TrimKeepsTheNewest) {
    ServeNodes(dev, {MakeNode(1, "a", "", "")});
    const auto filed = [](int tag) {
        PingTask result;
        CClientFacade::GetInstance()->GetPingResult(&result, tag);
        return result.done == 1;
    };
    for (size_t i = 1; i <= 26; ++i) {
        Fetch();
        const int seq = Core().GetNodeSnapshot().front().seq;
        ASSERT_TRUE(WaitUntil([&] { return filed(seq); }));
    }
    const int newest = Core().GetNodeSnapshot().front().seq;
    Core().TrimPingResults();
    EXPECT_EQ(Core().PingTaskCount(), 1u);
    EXPECT_EQ(Core().PingResultCount(), 1u);
    PingTask result;
    CClientFacade::GetInstance()->GetPingResult(&result, newest);
    EXPECT_EQ(result.tag, newest);
}

}  // namespace
