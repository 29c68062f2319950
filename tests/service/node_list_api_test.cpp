// The areas list and the node list against the devserver: builders, bodies and parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/handlers/endpoints.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "tests/service/api_fixture.h"

namespace {

using servicetest::ApiTest;
using SOUI::SStringW;

using AreasApi = ApiTest;

TEST_F(AreasApi, ProvincesAndCitiesOfTheDemoSet) {
    SStringW msg;
    std::vector<AreaInfo> provinces;
    std::vector<AreaInfo> cities;
    // With the demo data, the provinces list starts with a "全部线路" entry, and cities starts with
    // the city whose ID is "0".
    ASSERT_TRUE(ParseAreasReply(Post(GetApiUrlAreasList(), AreasListBody(g_strToken)), msg,
                                provinces, cities));
    EXPECT_EQ(msg, L"获取成功");
    ASSERT_EQ(provinces.size(), 8u);
    EXPECT_EQ(provinces[0].NAME, L"全部线路");
    EXPECT_EQ(provinces[1].ID, L"44");
    EXPECT_EQ(provinces[1].NAME, L"广东");
    EXPECT_EQ(provinces[2].NAME, L"福建");
    ASSERT_EQ(cities.size(), 11u);
    EXPECT_EQ(cities[0].ID, L"0");  // the synthetic city of "全部线路"
    EXPECT_EQ(cities[1].NAME, L"广州");
    EXPECT_EQ(cities[1].ParentId, L"44");
    EXPECT_EQ(cities[2].NAME, L"深圳");
    EXPECT_EQ(cities[3].NAME, L"福州");
}

TEST_F(AreasApi, RefusedWithoutASession) {
    SStringW msg;
    std::vector<AreaInfo> provinces{AreaInfo{}};
    std::vector<AreaInfo> cities;
    // An unknown token is refused: the reply's message comes back, and provinces, filled with one
    // entry beforehand, is returned empty.
    EXPECT_FALSE(ParseAreasReply(Post(GetApiUrlAreasList(), AreasListBody(L"unknown")), msg,
                                 provinces, cities));
    EXPECT_EQ(msg, L"登录已失效，请重新登录");
    EXPECT_TRUE(provinces.empty());
}

// Keeps the node-list paging globals.
class NodeListApi : public ApiTest {
protected:
    // ParseServerListReply writes g_nNodeCount, g_nNodePages and g_nNodeCurrentPage on each reply.
    // They are saved after the base setup and restored before the base teardown, so later tests
    // see the old values.
    void SetUp() override {
        ApiTest::SetUp();
        m_saved[0] = g_nNodeCount;
        m_saved[1] = g_nNodePages;
        m_saved[2] = g_nNodeCurrentPage;
    }
    void TearDown() override {
        g_nNodeCount = m_saved[0];
        g_nNodePages = m_saved[1];
        g_nNodeCurrentPage = m_saved[2];
        ApiTest::TearDown();
    }

    bool Fetch(const SStringW& province, const SStringW& city, int page,
               std::vector<ProxyNode>& nodes, SStringW& msg) {
        // The body is built from the province, the city, the current g_strToken and the page, then
        // posted to the dynamic server URL. The reply is parsed into nodes and msg.
        return ParseServerListReply(
            Post(GetApiUrlDynamicServer(), DynamicServerBody(province, city, g_strToken, page)),
            msg, nodes);
    }

private:
    int m_saved[3] = {};
};

TEST_F(NodeListApi, EveryNodeWithItsFieldsUnscrambledAndAddressesResolved) {
    SStringW msg = L"<msg>";
    std::vector<ProxyNode> nodes;
    // On success msg is left as it was, which is why it starts as "<msg>".
    ASSERT_TRUE(Fetch(L"1", L"0", 1, nodes, msg));  // "全部线路": every node
    EXPECT_EQ(msg, L"<msg>");
    EXPECT_EQ(g_nNodeCount, 40);
    // 40 nodes at eight per page gives 40 / 8 = 5 pages, and page 1 returns eight nodes.
    EXPECT_EQ(g_nNodePages, 5);  // eight a page
    EXPECT_EQ(g_nNodeCurrentPage, 1);
    ASSERT_EQ(nodes.size(), 8u);
    const ProxyNode& n = nodes[0];
    EXPECT_EQ(n.seq, 0);
    EXPECT_EQ(n.id, L"101");
    EXPECT_EQ(n.area_id, L"4403");
    EXPECT_EQ(n.server_name, L"深圳电信01");
    EXPECT_EQ(n.online, 12);
    EXPECT_EQ(n.server_ip, L"127.0.0.1");
    EXPECT_EQ(n.server_ip_copy, L"127.0.0.1");
    EXPECT_EQ(n.ping_ip, L"127.0.0.1");
    EXPECT_EQ(n.server_memo, L"电信");
    EXPECT_EQ(n.is_run, 1);
    EXPECT_EQ(n.level, 1);
    EXPECT_EQ(n.max_online, 200);
    EXPECT_EQ(n.device_type, L"PC");
    EXPECT_EQ(n.vp, L"nodepass101");
    EXPECT_EQ(n.vp_copy, L"nodepass101");
    EXPECT_EQ(n.vn_copy, L"nodeuser101");
    EXPECT_EQ(n.server_type, L"1");
    EXPECT_EQ(n.support, L"1,2,3");
    EXPECT_EQ(n.l2tp_key, L"");
    EXPECT_EQ(n.server_user, L"1/2/3");
    EXPECT_EQ(n.mode_supported[0] + n.mode_supported[1] + n.mode_supported[2], 3);
    EXPECT_EQ(n.is_recommend, L"1");
    EXPECT_TRUE(n.loss.IsEmpty());
    EXPECT_EQ(nodes[1].server_ip, L"127.0.0.2");
    EXPECT_EQ(nodes[1].l2tp_key, L"psk102");
    EXPECT_EQ(nodes[1].mode_supported[2], 0);
    EXPECT_EQ(nodes[2].ping_ip_copy, L"127.0.0.3");
    EXPECT_EQ(nodes[2].mode_supported[0], 0);
    EXPECT_EQ(nodes[2].mode_supported[2], 1);
}

TEST_F(NodeListApi, ProvinceAndCityFilter) {
    SStringW msg;
    std::vector<ProxyNode> nodes;
    // Province 44 with city 4403 narrows the list to five nodes, while city "0" takes the whole
    // province, 14 nodes.
    ASSERT_TRUE(Fetch(L"44", L"4403", 1, nodes, msg));
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0].id, L"101");
    ASSERT_TRUE(Fetch(L"44", L"0", 1, nodes, msg));
    EXPECT_EQ(g_nNodeCount, 14);
    // An unknown province with no city still succeeds, but with no nodes and a count of 0.
    ASSERT_TRUE(Fetch(L"99", L"", 1, nodes, msg));
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(g_nNodeCount, 0);
}

TEST_F(NodeListApi, RefusalKeepsTheMessageAndNoNodes) {
    SStringW msg;
    std::vector<ProxyNode> nodes{ProxyNode{}};
    // An expired token makes the parse fail. The refusal message is returned, and nodes, given one
    // entry beforehand, comes back empty.
    g_strToken = L"expired-token";
    EXPECT_FALSE(Fetch(L"1", L"0", 1, nodes, msg));
    EXPECT_EQ(msg, L"登录已失效，请重新登录");
    EXPECT_TRUE(nodes.empty());
}

// Nine nodes, eight per page.
devserver::DataSet NineNodes() {
    devserver::DataSet data = testsupport::DemoDataSet();
    data.nodes.resize(3);
    data.node_page_size = 8;
    for (int i = 4; i <= 9; ++i) {
        devserver::Node node = data.nodes[0];
        node.id = 100 + i;
        node.server_name = "node" + std::to_string(i);
        node.server_ip = "127.0.0." + std::to_string(i);
        node.ping_ip = node.server_ip;
        data.nodes.push_back(node);
    }
    return data;
}

class PagedNodeListApi : public NodeListApi {
protected:
    PagedNodeListApi() {
        // The data is swapped in the constructor through the devserver's state, which runs before
        // SetUp and so before any request of the test.
        dev->State().UpdateData([](devserver::DataSet& d) { d = NineNodes(); });
    }
};

TEST_F(PagedNodeListApi, PagesAndEveryNodesAddresses) {
    SStringW msg;
    std::vector<ProxyNode> nodes;
    ASSERT_TRUE(Fetch(L"1", L"0", 1, nodes, msg));
    // Nine nodes at eight per page make two pages.
    EXPECT_EQ(g_nNodeCount, 9);
    EXPECT_EQ(g_nNodePages, 2);
    EXPECT_EQ(g_nNodeCurrentPage, 1);
    ASSERT_EQ(nodes.size(), 8u);
    // Every node of a page gets its addresses, the seventh and eighth too.
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_FALSE(nodes[i].server_ip.empty()) << i;
        EXPECT_EQ(nodes[i].server_ip_copy, nodes[i].server_ip) << i;
        EXPECT_FALSE(nodes[i].ping_ip.empty()) << i;
    }
    EXPECT_EQ(nodes[7].server_ip, L"127.0.0.8");

    // Page 2 holds only the ninth node, node9, with its own address.
    ASSERT_TRUE(Fetch(L"1", L"0", 2, nodes, msg));
    EXPECT_EQ(g_nNodeCurrentPage, 2);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].server_name, L"node9");
    EXPECT_EQ(nodes[0].server_ip, L"127.0.0.9");

    // The devserver logged both requests to the dynamic server path, and the second one carries
    // page "2" in its scrambled body field.
    const auto requests = dev->Log().To(devserver::kPathDynamicServer);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(dev->UnscrambledField(requests[1], "page"), "2");
}

}  // namespace
