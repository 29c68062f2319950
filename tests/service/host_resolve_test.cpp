// Name resolution of the node lists: the lookup, the bounded wait on a worker, and the slot
// index rules of one pass.
#include "service/host_resolve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "platform/thread.h"
#include "support/real_time.h"

namespace {

TEST(ResolveHostToIp, LiteralsAndFailures) {
    EXPECT_EQ(ResolveHostToIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveHostToIp("127.0.0.5"), "127.0.0.5");
    EXPECT_EQ(ResolveHostToIp("::1"), "");  // no IPv4 address
    EXPECT_EQ(ResolveHostToIp(""), "");
    EXPECT_EQ(ResolveHostToIp(nullptr), "");
}

// A resolver that answers "ip-" + the host name, so no lookup is made.
plat::DWORD EchoHost(const std::shared_ptr<ResolveJob>& job) {
    job->ip = ("ip-" + job->host).c_str();
    return 1;
}

TEST(ResolveSlotWithin, InTimeResultReachesTheSlot) {
    ResolveSlot slot;
    slot.host = "127.0.0.7";
    slot.ip = "stale";
    EXPECT_TRUE(ResolveSlotWithin(slot, ServerListResolveThread, 5000));
    EXPECT_EQ(slot.ip, "127.0.0.7");
    slot.host = "::1";
    EXPECT_TRUE(ResolveSlotWithin(slot, ServerListResolvePingThread, 5000));
    EXPECT_EQ(slot.ip, "");
}

TEST(ResolveSlotWithin, AnAddressNeedsNoWorker) {
    std::atomic<int> calls{0};
    const ResolveRoutine counting = [&calls](const std::shared_ptr<ResolveJob>& job) {
        ++calls;
        return EchoHost(job);
    };
    ResolveSlot slot;
    slot.host = "127.0.0.9";
    EXPECT_TRUE(ResolveSlotWithin(slot, counting, 0));
    EXPECT_EQ(slot.ip, "127.0.0.9");
    slot.host = "node.test";
    EXPECT_TRUE(ResolveSlotWithin(slot, counting, 5000));
    EXPECT_EQ(slot.ip, "ip-node.test");
    EXPECT_EQ(calls.load(), 1);
}

TEST(ResolveSlotWithin, LateResultNeverReachesTheSlot) {
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> go = release->get_future().share();
    const ResolveRoutine slow = [go, finished](const std::shared_ptr<ResolveJob>& job) {
        go.wait();
        job->ip = "10.9.9.9";
        finished->set_value();
        return plat::DWORD{1};
    };
    std::future<void> done = finished->get_future();
    {
        ResolveSlot slot;
        slot.host = "slow.example";
        slot.ip = "stale";
        EXPECT_FALSE(ResolveSlotWithin(slot, slow, 20));
        EXPECT_EQ(slot.ip, "");
        release->set_value();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        plat::Sleep(10);
        EXPECT_EQ(slot.ip, "");
    }
}

// One pass over nodes described by their keys: 's' = "server_ip" with a host, 'e' = with an
// empty host, '-' = no "server_ip"; the same letters for "ping_ip".
struct PassNode {
    char server;
    char ping;
};

std::vector<ProxyNode> RunPass(const std::vector<PassNode>& nodes, HostResolveSlots& block,
                               const NodeResolveOptions& options) {
    std::vector<ProxyNode> out;
    int n = 0;
    for (const PassNode& p : nodes) {
        ++n;
        ProxyNodeHosts hosts;
        hosts.hasServerIp = p.server != '-';
        hosts.serverHost = p.server == 's' ? "s" + std::to_string(n) : "";
        hosts.hasPingIp = p.ping != '-';
        hosts.pingHost = p.ping == 's' ? "p" + std::to_string(n) : "";
        ProxyNode node;
        ResolveNodeAddresses(block, hosts, node, options);
        out.push_back(node);
    }
    return out;
}

TEST(ResolveNodeAddresses, EveryServerNodeOfALongListIsResolved) {
    HostResolveSlots block;
    NodeResolveOptions options;
    options.serverRoutine = EchoHost;
    options.pingRoutine = EchoHost;
    const auto nodes = RunPass(std::vector<PassNode>(9, PassNode{'s', 's'}), block, options);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].server_ip, L"ip-s" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].server_ip_copy, nodes[i].server_ip);
        EXPECT_EQ(nodes[i].ping_ip, L"ip-p" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].ping_ip_copy, nodes[i].ping_ip);
    }
    EXPECT_EQ(block.nResolveIndex, 9);
    EXPECT_EQ(block.ServerSlot(1)->ip, "ip-s1");
    EXPECT_EQ(block.PingSlot(9)->ip, "ip-p9");
    EXPECT_EQ(block.ServerSlot(0), nullptr);
}

TEST(ResolveNodeAddresses, IndexRules) {
    HostResolveSlots block;
    NodeResolveOptions options;
    options.serverRoutine = EchoHost;
    options.pingRoutine = EchoHost;
    const auto nodes = RunPass({{'-', 's'},   // index 0: no probe slot
                                {'e', 's'},   // index 1, empty server host
                                {'-', 's'},   // still index 1: probe slot 6 reused
                                {'s', '-'},   // index 2
                                {'s', 'e'}},  // index 3, empty probe host
                               block, options);
    EXPECT_EQ(nodes[0].ping_ip, L"");
    EXPECT_EQ(nodes[1].server_ip, L"");
    EXPECT_EQ(nodes[1].ping_ip, L"ip-p2");
    EXPECT_EQ(nodes[2].ping_ip, L"ip-p3");
    EXPECT_EQ(nodes[3].server_ip, L"ip-s4");
    EXPECT_EQ(nodes[3].ping_ip, L"");
    EXPECT_EQ(nodes[4].server_ip, L"ip-s5");
    EXPECT_EQ(nodes[4].ping_ip, L"");
    EXPECT_EQ(block.nResolveIndex, 3);
}

TEST(ResolveNodeAddresses, LateServerLookupLeavesTheNodeEmpty) {
    HostResolveSlots block;
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> go = release->get_future().share();
    NodeResolveOptions options;
    // Real time for the in-time lookup's thread to start on a busy machine (or under Wine); the
    // server lookup waits for the release, so it is late whatever the bound.
    options.waitMs = testsupport::RealMs(500);
    options.serverRoutine = [go](const std::shared_ptr<ResolveJob>& job) {
        go.wait();
        job->ip = "10.9.9.9";
        return plat::DWORD{1};
    };
    options.pingRoutine = EchoHost;
    int late = 0;
    options.onServerLate = [&late] { ++late; };
    const auto nodes = RunPass({{'s', 's'}}, block, options);
    release->set_value();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(block.bResolved, 0);
    EXPECT_EQ(nodes[0].server_ip, L"");
    EXPECT_EQ(nodes[0].ping_ip, L"ip-p1");
}

}  // namespace
