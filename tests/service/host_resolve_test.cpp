// Name resolution of the node lists: the lookup, and the resolution of a whole list with its
// index rules, its shared lookups and its one deadline.
#include "service/host_resolve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

// Polls (real time) until the count is reached; false after ten seconds.
bool WaitForCount(const std::atomic<int>& count, int wanted) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count.load() != wanted) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ResolveHostToIp, LiteralsAndFailures) {
    EXPECT_EQ(ResolveHostToIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveHostToIp("127.0.0.5"), "127.0.0.5");
    EXPECT_EQ(ResolveHostToIp("::1"), "");  // no IPv4 address
    EXPECT_EQ(ResolveHostToIp(""), "");
    EXPECT_EQ(ResolveHostToIp(nullptr), "");
}

// A resolver that answers "ip-" + the host name, so no lookup is made, and counts its calls.
struct EchoResolver {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    ResolveRoutine Routine() const {
        return [calls = calls](const std::shared_ptr<ResolveJob>& job) -> plat::DWORD {
            ++*calls;
            job->ip = ("ip-" + job->host).c_str();
            return 1;
        };
    }
};

// Nodes described by their keys: 's' = "server_ip" with a host of its own, 'e' = with an empty
// host, '-' = no "server_ip"; the same letters for "ping_ip". Any other text is the host.
struct PassNode {
    std::string server;
    std::string ping;
};

std::vector<ProxyNode> RunPass(const std::vector<PassNode>& list, HostResolveSlots& block,
                               const NodeResolveOptions& options) {
    std::vector<ProxyNodeHosts> hosts;
    int n = 0;
    for (const PassNode& p : list) {
        ++n;
        ProxyNodeHosts h;
        const auto host = [n](const std::string& key, const char* prefix) {
            if (key == "s")
                return prefix + std::to_string(n);
            return key == "e" ? std::string() : key;
        };
        h.hasServerIp = p.server != "-";
        h.serverHost = host(p.server, "s");
        h.hasPingIp = p.ping != "-";
        h.pingHost = host(p.ping, "p");
        hosts.push_back(h);
    }
    std::vector<ProxyNode> nodes(list.size());
    for (ProxyNode& node : nodes)
        node.server_ip = node.server_ip_copy = node.ping_ip = node.ping_ip_copy = L"untouched";
    ResolveListAddresses(block, hosts, nodes, options);
    return nodes;
}

NodeResolveOptions EchoOptions(const EchoResolver& echo) {
    NodeResolveOptions options;
    options.serverRoutine = echo.Routine();
    options.pingRoutine = echo.Routine();
    return options;
}

TEST(ResolveListAddresses, EveryNodeOfALongListIsResolved) {
    EchoResolver echo;
    HostResolveSlots block;
    const auto nodes =
        RunPass(std::vector<PassNode>(9, PassNode{"s", "s"}), block, EchoOptions(echo));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].server_ip, L"ip-s" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].server_ip_copy, nodes[i].server_ip);
        EXPECT_EQ(nodes[i].ping_ip, L"ip-p" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].ping_ip_copy, nodes[i].ping_ip);
    }
    EXPECT_EQ(block.nResolveIndex, 9);
    EXPECT_EQ(block.bResolved, 1);
    EXPECT_EQ(block.ServerSlot(9)->ip, "ip-s9");
    EXPECT_EQ(block.PingSlot(9)->ip, "ip-p9");
}

TEST(ResolveListAddresses, IndexRules) {
    EchoResolver echo;
    HostResolveSlots block;
    const auto nodes = RunPass({{"-", "s"},   // index 0: no probe slot
                                {"e", "s"},   // index 1, empty server host
                                {"-", "s"},   // still index 1
                                {"s", "-"},   // index 2, no probe key: left as it was
                                {"s", "e"},   // index 3, empty probe host
                                {"-", "-"}},  // nothing
                               block, EchoOptions(echo));
    EXPECT_EQ(nodes[0].server_ip, L"untouched");
    EXPECT_EQ(nodes[0].ping_ip, L"");
    EXPECT_EQ(nodes[1].server_ip, L"");
    EXPECT_EQ(nodes[1].ping_ip, L"ip-p2");
    EXPECT_EQ(nodes[2].ping_ip, L"ip-p3");
    EXPECT_EQ(nodes[3].server_ip, L"ip-s4");
    EXPECT_EQ(nodes[3].ping_ip, L"untouched");
    EXPECT_EQ(nodes[4].server_ip, L"ip-s5");
    EXPECT_EQ(nodes[4].ping_ip, L"");
    EXPECT_EQ(nodes[4].ping_ip_copy, L"");
    EXPECT_EQ(nodes[5].server_ip, L"untouched");
    EXPECT_EQ(block.nResolveIndex, 3);
}

TEST(ResolveListAddresses, AddressesNeedNoLookupAndEachNameIsLookedUpOnce) {
    EchoResolver echo;
    HostResolveSlots block;
    std::vector<PassNode> list(50, PassNode{"same.example", "same.example"});
    list.push_back({"10.1.2.3", "010.1.2.3"});  // an address; the second is no dotted address
    const auto nodes = RunPass(list, block, EchoOptions(echo));
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(nodes[i].server_ip, L"ip-same.example");
        EXPECT_EQ(nodes[i].ping_ip, L"ip-same.example");
    }
    EXPECT_EQ(nodes[50].server_ip, L"10.1.2.3");
    // One lookup for the name as a server, one as a probe, and one for the odd address.
    EXPECT_EQ(echo.calls->load(), 3);
}

// Lookups that answer only when released: the list ends by its deadline, the names that did
// answer are taken, the others stay empty and their late answers reach no node.
TEST(ResolveListAddresses, LateLookupsGiveEmptyAddressesAndAreDropped) {
    const plat::EventHandle release = plat::EventHandle::Create(true, false);
    auto lateDone = std::make_shared<std::atomic<int>>(0);
    const ResolveRoutine lookup = [release, lateDone](const std::shared_ptr<ResolveJob>& job) {
        if (job->host.rfind("slow", 0) == 0) {
            release.Wait(plat::kInfinite);
            job->ip = "10.9.9.9";
            ++*lateDone;
            return plat::DWORD{1};
        }
        job->ip = "10.1.1.1";
        return plat::DWORD{1};
    };
    NodeResolveOptions options;
    options.waitMs = 2000;  // real time for the answered lookups on a busy machine
    options.serverRoutine = lookup;
    options.pingRoutine = lookup;
    int late = 0;
    options.onServerLate = [&late] { ++late; };
    CResolvePool pool;
    options.pool = &pool;
    HostResolveSlots block;
    const auto nodes =
        RunPass({{"slow1", "fast"}, {"fast", "slow2"}, {"slow3", "slow1"}}, block, options);
    EXPECT_EQ(nodes[0].server_ip, L"");
    EXPECT_EQ(nodes[0].ping_ip, L"10.1.1.1");
    EXPECT_EQ(nodes[1].server_ip, L"10.1.1.1");
    EXPECT_EQ(nodes[1].ping_ip, L"");
    EXPECT_EQ(nodes[2].server_ip, L"");
    EXPECT_EQ(nodes[2].ping_ip_copy, L"");
    EXPECT_EQ(late, 2);
    EXPECT_EQ(block.bResolved, 0);

    // The late lookups end now; the next list on the same workers never sees their answers.
    release.Set();
    ASSERT_TRUE(WaitForCount(*lateDone, 4));
    HostResolveSlots next;
    const auto again = RunPass({{"fast", "fast"}}, next, options);
    EXPECT_EQ(again[0].server_ip, L"10.1.1.1");
    EXPECT_EQ(nodes[0].server_ip, L"");
}

}  // namespace
