// Name resolution of the node lists: the single-name lookups, and the resolution of a whole list
// with its index rules, its one lookup per name, its one deadline, the report of the names that
// gave nothing and the names kept for a second lookup; on a stand-in lookup and on the
// asynchronous resolver against the tests' own DNS server.
#include "service/host_resolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/text.h"
#include "support/dns_double.h"

namespace {

using plat::net::LookupStop;
using plat::net::NameLookup;
using testsupport::DnsDouble;

TEST(ResolveHostToIp, LiteralsAndFailures) {
    EXPECT_EQ(ResolveHostToIp("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(ResolveHostToIp("127.0.0.5"), "127.0.0.5");
    EXPECT_EQ(ResolveHostToIp("::1"), "");  // no IPv4 address
    EXPECT_EQ(ResolveHostToIp(""), "");
    EXPECT_EQ(ResolveHostToIp(nullptr), "");
}

TEST(ResolveHostToIp, SingleNameRoutines) {
    for (const auto routine : {&ServerListResolveThread, &ServerListResolvePingThread}) {
        for (const auto& [host, ip] :
             {std::pair<const char*, const char*>{"127.0.0.5", "127.0.0.5"}, {"", ""}}) {
            auto job = std::make_shared<ResolveJob>();
            job->host = host;
            job->ip = "stale";
            EXPECT_EQ(routine(job), 1u);
            EXPECT_EQ(job->ip, ip) << host;
        }
    }
}

// A stand-in lookup that answers "ip-" + the name, leaves names starting with "slow" unended
// and names starting with "bad" ended without an address, and records each batch.
struct EchoLookup {
    std::shared_ptr<std::vector<std::vector<std::string>>> batches =
        std::make_shared<std::vector<std::vector<std::string>>>();

    NameLookupBatch Batch() const {
        return [batches = batches](std::vector<NameLookup>& names, plat::DWORD, const LookupStop&) {
            batches->emplace_back();
            for (NameLookup& name : names) {
                batches->back().push_back(name.host);
                if (name.host.rfind("slow", 0) == 0)
                    continue;
                name.ended = true;
                if (name.host.rfind("bad", 0) != 0)
                    name.address = "ip-" + name.host;
            }
            return true;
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

NodeResolveOptions EchoOptions(const EchoLookup& echo) {
    NodeResolveOptions options;
    options.lookUp = echo.Batch();
    return options;
}

TEST(ResolveListAddresses, EveryNodeOfALongListIsResolvedInOneBatch) {
    EchoLookup echo;
    HostResolveSlots block;
    const auto nodes =
        RunPass(std::vector<PassNode>(9, PassNode{"s", "s"}), block, EchoOptions(echo));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].server_ip, L"ip-s" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].server_ip_copy, nodes[i].server_ip);
        EXPECT_EQ(nodes[i].ping_ip, L"ip-p" + std::to_wstring(i + 1));
        EXPECT_EQ(nodes[i].ping_ip_copy, nodes[i].ping_ip);
        EXPECT_EQ(nodes[i].server_host, "");
    }
    ASSERT_EQ(echo.batches->size(), 1u);
    EXPECT_EQ(echo.batches->front().size(), 18u);
    EXPECT_EQ(block.nResolveIndex, 9);
    EXPECT_EQ(block.bResolved, 1);
    EXPECT_EQ(block.ServerSlot(9)->ip, "ip-s9");
    EXPECT_EQ(block.PingSlot(9)->ip, "ip-p9");
}

TEST(ResolveListAddresses, IndexRules) {
    EchoLookup echo;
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
    EchoLookup echo;
    HostResolveSlots block;
    std::vector<PassNode> list(50, PassNode{"same.example", "same.example"});
    list.push_back({"10.1.2.3", "010.1.2.3"});  // an address; the second is no dotted address
    const auto nodes = RunPass(list, block, EchoOptions(echo));
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(nodes[i].server_ip, L"ip-same.example");
        EXPECT_EQ(nodes[i].ping_ip, L"ip-same.example");
    }
    EXPECT_EQ(nodes[50].server_ip, L"10.1.2.3");
    // One lookup for the name, whatever its kinds of address, and one for the odd address.
    ASSERT_EQ(echo.batches->size(), 1u);
    EXPECT_EQ(echo.batches->front(), (std::vector<std::string>{"same.example", "010.1.2.3"}));

    // A list of addresses only makes no batch.
    HostResolveSlots again;
    RunPass({{"10.0.0.1", "10.0.0.2"}}, again, EchoOptions(echo));
    EXPECT_EQ(echo.batches->size(), 1u);
}

// Names that gave nothing leave their addresses empty, are told once for the whole list, and
// a server name among them stays with its node for a second lookup.
TEST(ResolveListAddresses, NamesThatGaveNothingAreToldOnceAndKept) {
    EchoLookup echo;
    NodeResolveOptions options = EchoOptions(echo);
    std::vector<FailedLookups> told;
    options.onFailed = [&told](const FailedLookups& failures) { told.push_back(failures); };
    const std::string tooLong = "slow" + std::string(kMaxHostNameLength, 'x');
    HostResolveSlots block;
    const auto nodes = RunPass({{"slow1", "fast"},
                                {"fast", "slow2"},
                                {"bad3", "slow1"},
                                {"10.0.0.1", "bad4"},
                                {tooLong, "-"},
                                {"slow6", "bad7"},
                                {"slow8", "-"}},
                               block, options);
    EXPECT_EQ(nodes[0].server_ip, L"");
    EXPECT_EQ(nodes[0].server_host, "slow1");
    EXPECT_EQ(nodes[0].ping_ip, L"ip-fast");
    EXPECT_EQ(nodes[1].server_ip, L"ip-fast");
    EXPECT_EQ(nodes[1].server_host, "");
    EXPECT_EQ(nodes[1].ping_ip, L"");
    EXPECT_EQ(nodes[2].server_ip, L"");
    EXPECT_EQ(nodes[2].server_host, "bad3");
    EXPECT_EQ(nodes[2].ping_ip_copy, L"");
    EXPECT_EQ(nodes[3].server_host, "");  // an address needs no second lookup
    EXPECT_EQ(nodes[4].server_ip, L"");
    EXPECT_EQ(nodes[4].server_host, "");  // no DNS name is that long
    EXPECT_EQ(block.bResolved, 0);

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].failed, 3u);  // bad3, bad4, bad7
    EXPECT_EQ(told[0].late, 5u);    // slow1, slow2, the long one, slow6, slow8
    EXPECT_EQ(told[0].first,
              (std::vector<std::string>{"slow1", "slow2", "bad3", "bad4",
                                        tooLong.substr(0, FailedLookups::kNameChars)}));

    // A list whose names all gave addresses tells nothing.
    HostResolveSlots next;
    RunPass({{"fast", "fast"}}, next, options);
    EXPECT_EQ(told.size(), 1u);
}

TEST(LookUpServerAgain, OnlyANodeWithAKeptName) {
    EchoLookup echo;
    ProxyNode node;
    EXPECT_EQ(LookUpServerAgain(node, 3000, {}, echo.Batch()), L"");
    EXPECT_TRUE(echo.batches->empty());
    node.server_host = "late.example";
    EXPECT_EQ(LookUpServerAgain(node, 3000, {}, echo.Batch()), L"ip-late.example");
    node.server_host = "slow.example";
    EXPECT_EQ(LookUpServerAgain(node, 3000, {}, echo.Batch()), L"");
    EXPECT_EQ(echo.batches->size(), 2u);
}

// The asynchronous resolver against the tests' own DNS server.
class ListLookups : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = plat::Config();
        plat::PlatformConfig config = m_saved;
        config.dnsServers = dns.Servers();
        plat::SetConfig(config);
    }
    void TearDown() override { plat::SetConfig(m_saved); }

    // Each node's server and probe name; the nodes in the order given.
    static std::vector<ProxyNode> Resolve(const std::vector<std::string>& names) {
        std::vector<ProxyNodeHosts> hosts;
        for (const std::string& name : names)
            hosts.push_back({true, name, true, name});
        std::vector<ProxyNode> nodes(names.size());
        HostResolveSlots block;
        ResolveListAddresses(block, hosts, nodes, NodeResolveOptions());
        return nodes;
    }

    DnsDouble dns;

private:
    plat::PlatformConfig m_saved;
};

// The result of each name is the same whatever the order of the list and whatever the list
// before it.
TEST_F(ListLookups, TheResultDependsOnNeitherTheOrderNorTheListBefore) {
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back(DnsDouble::Name(i % 3 == 0 ? "never" : i % 3 == 1 ? "now" : "late300", i));
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const std::vector<ProxyNode> forward = Resolve(names);
    const std::vector<ProxyNode> backward = Resolve(reversed);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(names[i]);
        const std::wstring expected = i % 3 == 0 ? L"" : plat::Utf8ToWide(DnsDouble::AddressOf(i));
        EXPECT_EQ(forward[i].server_ip, expected);
        EXPECT_EQ(forward[i].ping_ip, expected);
        EXPECT_EQ(backward[23 - i].server_ip, expected);
        EXPECT_EQ(forward[i].server_host, i % 3 == 0 ? names[i] : "");
    }
}

}  // namespace
