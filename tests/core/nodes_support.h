// Helpers of the node-list and latency suites: node records for the devserver, a logged-in
// session, and reply texts with scrambled fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "devserver/data_set.h"
#include "support/core_harness.h"
#include "support/real_time.h"

namespace nodestest {

inline devserver::Node MakeNode(int id, const std::string& name, const std::string& serverIp,
                                const std::string& pingIp) {
    devserver::Node node;
    node.id = id;
    node.area_id = "4403";
    node.server_name = name;
    node.server_ip = serverIp;
    node.ping_ip = pingIp;
    node.server_user = "1/2/3";
    return node;
}

// Puts the nodes into the devserver and opens a session whose token the client sends.
inline void ServeNodes(testsupport::DevServer& dev, std::vector<devserver::Node> nodes,
                       int pageSize = 20) {
    dev->State().UpdateData([&](devserver::DataSet& data) {
        data.nodes = std::move(nodes);
        data.node_page_size = pageSize;
    });
    const std::string token = dev->State().OpenSession("demo", "machine");
    g_strToken = std::wstring(token.begin(), token.end()).c_str();
    g_strProvinceId = L"";
    g_strCityId = L"";
    g_nNodePage = 1;
}

// A scrambled reply value.
inline std::string Scrambled(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// One "servers" element with the given addresses (scrambled); empty texts leave the key out.
inline std::string ServerJson(const std::string& name, const std::string& serverIp,
                              const std::string& pingIp) {
    std::string item = "{\"id\":1,\"server_name\":\"" + name + "\"";
    if (!serverIp.empty())
        item += ",\"server_ip\":\"" + Scrambled(serverIp) + "\"";
    if (!pingIp.empty())
        item += ",\"ping_ip\":\"" + Scrambled(pingIp) + "\"";
    return item + "}";
}

inline std::string NodeReply(const std::vector<std::string>& servers) {
    std::string list;
    for (const std::string& server : servers)
        list += (list.empty() ? "" : ",") + server;
    return "{\"code\":200,\"msg\":\"ok\",\"data\":{\"count\":\"" + std::to_string(servers.size()) +
           "\",\"pages\":1,\"current_page\":1,\"servers\":[" + list + "]}}";
}

// A logged-in controller whose devserver serves three nodes without addresses (their latency
// test measures nothing and ends at once), its information window registered.
class NodesTest : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        ServeNodes(dev, {MakeNode(1, "深圳电信01", "", ""), MakeNode(2, "广州联通02", "", ""),
                         MakeNode(3, "深圳移动03", "", "")});
        Core().RegisterView(ViewSlot::kInfor, &inforView);
    }

    // Refreshes on the UI thread and waits for the worker.
    void Refresh() {
        const plat::ThreadHandle worker = RefreshOnUiThread();
        ASSERT_TRUE(worker);
        ASSERT_TRUE(worker.Wait(testsupport::RealMs(testsupport::kRealNetworkMs)));
    }

    std::vector<std::wstring> ShownNames() {
        std::vector<std::wstring> names;
        for (const ProxyNode* node : *Core().GetNodeList(2))
            names.push_back(node->server_name.c_str());
        return names;
    }
};

}  // namespace nodestest
