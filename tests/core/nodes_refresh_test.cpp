// The controller's node list against the devserver: refresh and its view codes, failures,
// the lists, the search's view calls, the selection, and the hand-over to the latency test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/log_buffer.h"
#include "nodes_support.h"
#include "service/api_urls.h"

namespace {

using SOUI::SStringW;
using testsupport::kOnNodeListFilter;
using testsupport::kOnNodeListState;
using testsupport::kOnSelectedNode;
using testsupport::WaitUntil;

class NodesRefresh : public nodestest::NodesTest {
protected:
    void Filter(const wchar_t* text) {
        ui.Send([&] {
            Core().FilterNodeList(text);
            return 0;
        });
    }
};

TEST_F(NodesRefresh, FetchShowsTheListAndHandsItToTheLatencyTest) {
    Refresh();
    EXPECT_EQ(Core().m_nRefreshState.load(), 0);
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 0, 8}));

    EXPECT_EQ(ShownNames(),
              (std::vector<std::wstring>{L"深圳电信01", L"广州联通02", L"深圳移动03"}));
    EXPECT_EQ(Core().GetNodeList(3)->size(), 3u);
    EXPECT_TRUE(Core().GetNodeList(1)->empty());
    const std::vector<ProxyNode> snapshot = Core().GetNodeSnapshot();
    ASSERT_EQ(snapshot.size(), 3u);

    // The result is filed under the list's seq; the manager's records keep their texts.
    PingTask result;
    CClientFacade::GetInstance()->GetPingResult(&result, snapshot[0].seq);
    EXPECT_EQ(result.done, 1);
    EXPECT_EQ(result.tag, snapshot[0].seq);
    ASSERT_EQ(result.nodes.size(), 3u);
    EXPECT_EQ(result.nodes[0].loss, L"100%");
    EXPECT_EQ(result.nodes[0].latency_text, L"No Ping");
    EXPECT_EQ(result.nodes[0].score, 0);
    EXPECT_EQ((*Core().GetNodeList(2))[0]->latency_text, L"--");
    // The request carried the page and the token.
    const auto requests = dev->Log().To("/api/server/dynamic-server");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(dev->UnscrambledField(requests[0], "page"), "1");
    EXPECT_EQ(dev->UnscrambledField(requests[0], "device_type"), "PC");
}

// The snapshot, the latency test and its results share the fetched nodes instead of copying
// them; a write into the list of every node after that leaves the snapshot as fetched.
TEST_F(NodesRefresh, TheSnapshotAndTheLatencyTestShareTheNodes) {
    Refresh();
    ASSERT_TRUE(inforView.WaitForCall(kOnNodeListState, 8));
    const int seq = Core().GetNodeSnapshot().front().seq;
    PingTask first;
    PingTask second;
    CClientFacade::GetInstance()->GetPingResult(&first, seq);
    CClientFacade::GetInstance()->GetPingResult(&second, seq);
    ASSERT_EQ(first.nodes.size(), 3u);
    EXPECT_EQ(first.nodes.Nodes().data(), second.nodes.Nodes().data());

    CProxyNodeManage* manage = Core().GetNodeManage();
    const NodeBatch snapshot = manage->SharedNodes();
    ProxyNode row = manage->CopyNodeList(3)[1];
    row.latency_text = L"7ms";
    ASSERT_TRUE(manage->SetLatencyAt(3, 1, row));
    EXPECT_EQ(manage->CopyNodeList(3)[1].latency_text, L"7ms");
    EXPECT_EQ((*manage->GetNodeList(3))[1]->latency_text, L"7ms");
    EXPECT_EQ(snapshot[1].latency_text, L"--");
    EXPECT_EQ(Core().GetNodeSnapshot()[1].latency_text, L"--");
}

// A node picked in the list of every node is handed to the connect as it is, sharing the
// fetched nodes; a write into that list after it gives the list nodes of its own.
TEST_F(NodesRefresh, ANodePickedInTheListOfEveryNodeIsSharedWithTheConnect) {
    Refresh();
    CProxyNodeManage* manage = Core().GetNodeManage();
    ProxyNode row = manage->CopyNodeList(3)[1];
    ProxyNode* const picked = manage->SelectNodeAt(3, 1, row);
    ASSERT_NE(picked, nullptr);
    const std::shared_ptr<const ProxyNode> shared = manage->ShareSelectedNode();
    EXPECT_EQ(shared.get(), picked);

    row.latency_text = L"7ms";
    ASSERT_TRUE(manage->SetLatencyAt(3, 1, row));
    EXPECT_NE((*manage->GetNodeList(3))[1], shared.get());
    EXPECT_EQ((*manage->GetNodeList(3))[1]->latency_text, L"7ms");
    EXPECT_EQ(manage->GetSelectedNode(), (*manage->GetNodeList(3))[1]);
    EXPECT_EQ(shared->latency_text, L"--");
    EXPECT_EQ(shared->server_name, row.server_name);
}

TEST_F(NodesRefresh, RefreshWhileFetchingOnlyLogs) {
    Core().m_nRefreshState = 1;
    EXPECT_FALSE(RefreshOnUiThread());
    EXPECT_TRUE(inforView.Codes(kOnNodeListState).empty());
    EXPECT_TRUE(dev->Log().To("/api/server/dynamic-server").empty());
}

TEST_F(NodesRefresh, FailuresEndInStateTwoAndARefreshAfterIsAccepted) {
    // A transport failure: error 102 with the URL, every list empty.
    dev->SetRefusing(devserver::kSiteApi, true);
    Refresh();
    dev->SetRefusing(devserver::kSiteApi, false);
    EXPECT_EQ(Core().m_nRefreshState.load(), 2);
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 2}));
    EXPECT_EQ(inforView.CallsOf(kOnNodeListState).back().value, 102);
    CProxyNodeManage* manage = Core().GetNodeManage();
    EXPECT_EQ(manage->ErrorCode(), 102);
    const std::wstring text = manage->ErrorText().c_str();
    const std::wstring tail = std::wstring(L"  ") + GetApiUrlDynamicServer().c_str();
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_TRUE(Core().GetNodeList(2)->empty());

    // A refused reply after it: code 2 with the error kept, the message stored.
    inforView.Clear();
    const SStringW token = g_strToken;
    g_strToken = L"expired";
    Refresh();
    g_strToken = token;
    EXPECT_EQ(inforView.Codes(kOnNodeListState), (std::vector<intptr_t>{4, 1, 2}));
    EXPECT_EQ(inforView.CallsOf(kOnNodeListState).back().value, 102);
    EXPECT_EQ(manage->Message(), L"登录已失效，请重新登录");

    // And the next one succeeds.
    inforView.Clear();
    Refresh();
    EXPECT_EQ(Core().m_nRefreshState.load(), 0);
    EXPECT_EQ(Core().GetNodeList(2)->size(), 3u);
}

TEST_F(NodesRefresh, SearchCallsTheViewZeroTwoThenOnlyTwoThenOne) {
    Refresh();
    struct Step {
        const wchar_t* text;
        std::vector<intptr_t> codes;
        std::vector<std::wstring> shown;
    };
    const std::vector<Step> steps = {
        {L"深圳", {0, 2}, {L"深圳电信01", L"深圳移动03"}},
        {L"深圳", {}, {L"深圳电信01", L"深圳移动03"}},  // same text: nothing
        {L"联通", {2}, {L"广州联通02"}},
        {L"无此线路", {2}, {}},
        {L"", {1}, {L"深圳电信01", L"广州联通02", L"深圳移动03"}},
        {L"移动", {0, 2}, {L"深圳移动03"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "search " << SStringW(step.text).GetLength());
        inforView.Clear();
        Filter(step.text);
        EXPECT_EQ(inforView.Codes(kOnNodeListFilter), step.codes);
        EXPECT_EQ(ShownNames(), step.shown);
    }
    // With nothing shown and nothing selected, a connect finds no node.
    Filter(L"无此线路");
    ProxyNode copy;
    EXPECT_FALSE(Core().GetNodeManage()->CopySelectedNode(&copy));
}

TEST_F(NodesRefresh, SelectionIsTheConnectNodeUntilTheNextFetch) {
    Refresh();
    CProxyNodeManage* manage = Core().GetNodeManage();
    ProxyNode copy;
    ASSERT_TRUE(manage->CopySelectedNode(&copy));
    EXPECT_EQ(copy.server_name, L"深圳电信01");  // no selection: the first shown node

    ProxyNode* second = (*Core().GetNodeList(2))[1];
    ui.Send([&] {
        Core().SelectNode(second);
        return 0;
    });
    ASSERT_EQ(inforView.CallsOf(kOnSelectedNode).size(), 1u);
    EXPECT_EQ(inforView.CallsOf(kOnSelectedNode)[0].code, reinterpret_cast<intptr_t>(second));
    EXPECT_EQ(manage->GetSelectedNode(), second);
    ASSERT_TRUE(manage->CopySelectedNode(&copy));
    EXPECT_EQ(copy.server_name, L"广州联通02");

    // A search does not change the selection; a fetch clears it.
    Filter(L"深圳");
    EXPECT_TRUE(manage->HasSelection());
    Refresh();
    EXPECT_FALSE(manage->HasSelection());
}

// Only the list now shown keeps its task and result; a test of the list before it that ends
// late brings nothing back, and the shown list's result stays.
TEST_F(NodesRefresh, TwoQuickFetchesKeepOnlyTheNewestListsResult) {
    Refresh();
    const NodeBatch firstNodes = Core().GetNodeManage()->SharedNodes();
    const int first = firstNodes.front().seq;
    Refresh();
    const int second = Core().GetNodeSnapshot().front().seq;
    EXPECT_NE(first, second);
    ASSERT_TRUE(inforView.WaitForCount(kOnNodeListState, 8));  // 4 1 0 8 twice
    const auto resultOf = [](int tag) {
        PingTask result;
        result.tag = -1;
        CClientFacade::GetInstance()->GetPingResult(&result, tag);
        return result;
    };
    ASSERT_TRUE(WaitUntil([&] { return resultOf(second).done == 1; }));
    EXPECT_EQ(resultOf(first).tag, -1);

    auto late = std::make_shared<PingTask>();
    late->tag = first;
    late->nodes = firstNodes;
    Core().PingThread(late);
    EXPECT_EQ(resultOf(first).tag, -1);
    const PingTask shown = resultOf(second);
    EXPECT_EQ(shown.done, 1);
    EXPECT_EQ(shown.nodes.size(), 3u);
    EXPECT_EQ(Core().PingTaskCount(), 1u);
    EXPECT_EQ(Core().PingResultCount(), 1u);
}

TEST_F(NodesRefresh, NoInformationViewIsHarmless) {
    Core().UnregisterView(&inforView);
    Refresh();
    EXPECT_EQ(Core().m_nRefreshState.load(), 0);
    ASSERT_TRUE(WaitUntil([&] { return Core().PingResultCount() == 1; }));
    EXPECT_TRUE(inforView.Calls().empty());
}

TEST_F(NodesRefresh, ManyRefreshesWhileTheWindowReads) {
    // The window reads the list between the view codes of each refresh while the pings of
    // earlier fetches still run on their own copies.
    for (int i = 0; i < 10; ++i) {
        Refresh();
        ui.Send([&] {
            for (const ProxyNode* node : *Core().GetNodeList(2))
                EXPECT_FALSE(node->server_name.IsEmpty());
            return 0;
        });
    }
    // Ten lists leave one task and one result: the last list's.
    const int last = Core().GetNodeSnapshot().front().seq;
    ASSERT_TRUE(WaitUntil([&] {
        PingTask result;
        CClientFacade::GetInstance()->GetPingResult(&result, last);
        return result.done == 1;
    }));
    EXPECT_EQ(Core().PingTaskCount(), 1u);
    EXPECT_EQ(Core().PingResultCount(), 1u);
}

}  // namespace
