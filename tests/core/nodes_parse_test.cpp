// The node-list manager on its own: parse outcomes, address resolution, lists, search and
// selection.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/user_state.h"
#include "core/proxy_node_manage.h"
#include "nodes_support.h"
#include "platform/config.h"
#include "platform/logger.h"
#include "support/dns_double.h"

namespace {

using nodestest::NodeReply;
using nodestest::ServerJson;
using SOUI::SStringW;

struct ParseCase {
    const char* name;
    std::string reply;
    int result;
    size_t nodes;
    const wchar_t* message;
};

class NodesParse : public ::testing::Test {
protected:
    void SetUp() override {
        g_nNodeCount = 0;
        g_nNodePages = 0;
        g_nNodeCurrentPage = 0;
    }
    int Parse(const std::string& reply) {
        m_message = L"";
        return manage.ParseNodes(&reply, &m_message, &nodes);
    }
    CProxyNodeManage manage;
    std::vector<ProxyNode> nodes;
    SStringW m_message;
};

TEST_F(NodesParse, OutcomeTable) {
    const std::vector<ParseCase> cases = {
        {"one node", NodeReply({ServerJson("a", "", "")}), 1, 1, L""},
        {"not json", "{oops", 0, 0, L""},
        {"refused with msg", R"({"code":401,"msg":"请重新登录","data":{"servers":[{}]}})", 0, 0,
         L"请重新登录"},
        {"refused without msg reads on", R"({"code":500,"data":{"servers":[{}]}})", 1, 1, L""},
        // A reply without "code" is unreadable, whatever else it holds.
        {"no code", R"({"data":{"servers":[{}]}})", 0, 0, L""},
        {"no data", R"({"code":200,"msg":"ok"})", 1, 0, L""},
        {"data not an object", R"({"code":200,"data":[1]})", 0, 0, L""},
        {"servers not an array", R"({"code":200,"data":{"servers":{"a":1}}})", 0, 0, L""},
        {"server not an object", R"({"code":200,"data":{"servers":[1]}})", 0, 0, L""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.reply), c.result);
        EXPECT_EQ(nodes.size(), c.nodes);
        EXPECT_EQ(m_message, SStringW(c.message));
    }
}

TEST_F(NodesParse, PagingAndSequence) {
    const int before = g_nNodeListSeq.load();
    ASSERT_EQ(Parse(R"({"code":200,"data":{"count":"3","pages":2,"current_page":1,"servers":[]}})"),
              1);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(g_nNodeCount.load(), 3);
    EXPECT_EQ(g_nNodePages.load(), 2);
    EXPECT_EQ(g_nNodeCurrentPage.load(), 1);

    ASSERT_EQ(Parse(NodeReply({ServerJson("a", "", ""), ServerJson("b", "", "")})), 1);
    EXPECT_EQ(g_nNodeListSeq.load(), before + 2);
    for (const ProxyNode& node : nodes) {
        EXPECT_EQ(node.seq, before + 2);
        EXPECT_EQ(node.loss, L"0%");
        EXPECT_EQ(node.latency_text, L"--");
    }
    // Paging values stay when a reply leaves them out.
    ASSERT_EQ(g_nNodePages.load(), 1);
    ASSERT_EQ(Parse(R"({"code":200,"data":{"servers":[]}})"), 1);
    EXPECT_EQ(g_nNodePages.load(), 1);
    EXPECT_EQ(g_nNodeCount.load(), 2);
}

TEST_F(NodesParse, EveryServerOfALongReplyGetsItsAddresses) {
    std::vector<std::string> servers;
    for (int i = 1; i <= 7; ++i) {
        const std::string ip = "127.0.0." + std::to_string(i);
        servers.push_back(ServerJson("n" + std::to_string(i), ip, ip));
    }
    // A node without "server_ip" shares the index of the node before it for its probe address.
    servers.push_back(ServerJson("probe only", "", "127.0.0.9"));
    ASSERT_EQ(Parse(NodeReply(servers)), 1);
    ASSERT_EQ(nodes.size(), 8u);
    for (int i = 0; i < 7; ++i) {
        const std::wstring ip = L"127.0.0." + std::to_wstring(i + 1);
        EXPECT_EQ(nodes[i].server_ip, ip);
        EXPECT_EQ(nodes[i].server_ip_copy, ip);
        EXPECT_EQ(nodes[i].ping_ip, ip);
        EXPECT_EQ(nodes[i].ping_ip_copy, ip);
    }
    EXPECT_EQ(nodes[7].server_ip, L"");
    EXPECT_EQ(nodes[7].ping_ip, L"127.0.0.9");
}

// Names go to the resolver (here the tests' own DNS server): those that give nothing leave
// their node listed without the address.
TEST_F(NodesParse, NamesResolveAndFailuresLeaveTheNodeListed) {
    testsupport::DnsDouble dns;
    plat::PlatformConfig config = plat::Config();
    const plat::PlatformConfig saved = config;
    config.dnsServers = dns.Servers();
    plat::SetConfig(config);
    ASSERT_EQ(Parse(NodeReply({ServerJson("named", "localhost", "nx-1.dns.test"),
                               ServerJson("dns", "now-2.dns.test", "now-2.dns.test")})),
              1);
    plat::SetConfig(saved);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].server_ip, L"127.0.0.1");  // the hosts file
    EXPECT_EQ(nodes[0].ping_ip, L"");
    EXPECT_EQ(nodes[1].server_ip, L"127.1.0.2");
    EXPECT_EQ(nodes[1].ping_ip, L"127.1.0.2");
}

// A lookup that gave nothing by the deadline leaves its node empty with its name kept; the
// next parse looks its own names up and takes nothing of the one before.
TEST_F(NodesParse, LateLookupGivesAnEmptyAddressAndTheNextParseItsOwn) {
    std::vector<std::vector<std::string>> batches;
    manage.SetNameLookup([&batches](std::vector<plat::net::NameLookup>& names, plat::DWORD ms,
                                    const plat::net::LookupStop&) {
        EXPECT_EQ(ms, 1000u);  // the list's one deadline
        batches.emplace_back();
        for (plat::net::NameLookup& name : names) {
            batches.back().push_back(name.host);
            if (name.host == "slow")
                continue;  // not ended by the deadline
            name.ended = true;
            name.address = name.host == "fast" ? "10.1.1.1" : "10.2.2.2";
        }
        return true;
    });
    plat::LogCapture log;
    ASSERT_EQ(Parse(NodeReply({ServerJson("a", "slow", "slow"), ServerJson("b", "fast", "")})), 1);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].server_ip, L"");
    EXPECT_EQ(nodes[0].ping_ip, L"");
    EXPECT_EQ(nodes[0].server_host, "slow");
    EXPECT_EQ(nodes[1].server_ip, L"10.1.1.1");
    EXPECT_EQ(nodes[1].server_host, "");
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{"slow", "fast"}}));
    EXPECT_TRUE(log.Contains(L"节点地址解析：0个失败，1个超时：slow"));

    ASSERT_EQ(Parse(NodeReply({ServerJson("c", "other", "other")})), 1);
    EXPECT_EQ(nodes[0].server_ip, L"10.2.2.2");
    EXPECT_EQ(nodes[0].ping_ip, L"10.2.2.2");
    EXPECT_EQ(batches.size(), 2u);
}

// A resolver that cannot start (here: DNS servers it cannot read) leaves the list's nodes
// without addresses, with a line of its own that says why, once for the list; the next list
// with a good setting is looked up as always, without that line.
TEST_F(NodesParse, AResolverThatCannotStartIsLoggedOnceAndTheNextListTriesAgain) {
    testsupport::DnsDouble dns;
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig config = saved;
    const std::string reply = NodeReply({ServerJson("a", "now-1.dns.test", "now-2.dns.test"),
                                         ServerJson("b", "now-3.dns.test", "now-3.dns.test")});
    for (const bool good : {false, true}) {
        SCOPED_TRACE(good ? "good setting" : "unreadable servers");
        config.dnsServers = good ? dns.Servers() : "no servers here";
        plat::SetConfig(config);
        plat::LogCapture log;
        ASSERT_EQ(Parse(reply), 1);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].server_ip, good ? L"127.1.0.1" : L"");
        EXPECT_EQ(nodes[1].ping_ip, good ? L"127.1.0.3" : L"");
        EXPECT_EQ(log.Count(L"节点地址解析器无法启动："), good ? 0u : 1u);
        EXPECT_EQ(log.Count(L"节点地址解析：3个失败，0个超时"), good ? 0u : 1u);
    }
    plat::SetConfig(saved);
}

// The manager's single-name routines (nothing calls them): the system's lookup into the job.
TEST(NodeManageRoutines, ResolveTheJobsHost) {
    for (const auto routine :
         {&CProxyNodeManage::ResolveThread, &CProxyNodeManage::ResolvePingThread}) {
        for (const auto& [host, ip] :
             {std::pair<const char*, const char*>{"127.0.0.7", "127.0.0.7"}, {"", ""}}) {
            auto job = std::make_shared<ResolveJob>();
            job->host = host;
            job->ip = "stale";
            EXPECT_EQ(routine(job), 1u);
            EXPECT_EQ(job->ip, ip) << host;
        }
    }
}

using NodesLists = NodesParse;

TEST_F(NodesLists, EmptyManager) {
    EXPECT_EQ(manage.RebuildLists(), 0);
    ASSERT_NE(manage.GetNodeList(1), nullptr);
    EXPECT_TRUE(manage.GetNodeList(1)->empty());
    EXPECT_EQ(manage.GetNodeList(0), nullptr);
    EXPECT_EQ(manage.GetNodeList(4), nullptr);
    EXPECT_EQ(manage.GetSelectedNode(), nullptr);
    ProxyNode copy;
    EXPECT_FALSE(manage.CopySelectedNode(&copy));
    EXPECT_EQ(manage.NeedPing(), 1);
    EXPECT_EQ(manage.ErrorCode(), 0);
}

TEST(NodesPairs, ParsePairs) {
    const auto pairs = ParsePairs(L"1:2;30:-4;bad;5:6");
    // "bad" has no colon and "5:6" no closing semicolon: neither is an item.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], std::make_pair(1, 2));
    EXPECT_EQ(pairs[1], std::make_pair(30, -4));
}

}  // namespace
