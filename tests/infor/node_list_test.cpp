// The information window's node list against the devserver: rows with the latency test merged
// in, the row click that picks the node the next connect dials, the province and city lists,
// the pager and the search.
#include <gtest/gtest.h>

#include <atomic>

#include "common/log_buffer.h"
#include "core/proxy_node_manage.h"
#include "devserver/handlers/endpoints.h"
#include "infor_fixture.h"
#include "kit/scombo_view.h"
#include "platform/text.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "support/probe_responder.h"

namespace infor_test {
namespace {

using devserver::Area;
using devserver::ProbeMode;
using devserver::ProbeResponder;
using SOUI::SStringW;

std::vector<Area> Areas() {
    return {{"1", "0", "全部线路", 1}, {"44", "0", "广东", 1}, {"4401", "44", "广州", 2},
            {"4403", "44", "深圳", 2}, {"35", "0", "福建", 1}, {"62", "0", "甘肃", 1},
            {"3501", "35", "福州", 2}};
}

// n nodes, alternating between the two Guangdong cities, then two in Fuzhou.
std::vector<devserver::Node> Nodes(int n) {
    std::vector<devserver::Node> nodes;
    for (int i = 1; i <= n; ++i)
        nodes.push_back(MakeNode(100 + i, i % 2 ? "4403" : "4401",
                                 (i % 2 ? "深圳电信" : "广州联通") + std::to_string(i)));
    nodes.push_back(MakeNode(900, "3501", "福州移动1", "3"));
    nodes.push_back(MakeNode(901, "3501", "福州移动2", "1,2"));
    return nodes;
}

class NodeList : public InforTest {
protected:
    void OpenWithData(std::vector<devserver::Node> nodes, int pageSize = 8) {
        ServeData(Areas(), std::move(nodes), pageSize);
        LogIn();
        OpenWindow();
    }
    // The search box is hidden by the layout: its text is set as typing would change it.
    void Search(const wchar_t* text) {
        dlg->FindChildByName(L"line_search_edit")->SetWindowText(text);
        driver->PumpIdle();
    }
    SOUI::SComboView* Combo(const wchar_t* name) {
        return dlg->FindChildByName2<SOUI::SComboView>(name);
    }
    // Waits for the fetch count to reach n and the list to be shown from it.
    bool WaitForFetch(size_t n) {
        return PumpUntil([&] { return FetchCount() >= n && Core().m_nRefreshState.load() != 1; });
    }
};

TEST_F(NodeList, FilledFromTheServiceWithLatenciesOfTheProbeResponders) {
    // A probe's answer comes from a responder thread: the probes wait for it in real time, or a
    // busy machine turns an answer into a loss.
    plat::SetTimeScale(1.0);
    ProbeResponder answering("127.0.0.41", kProbePort, ProbeMode::kAnswer);
    ProbeResponder half("127.0.0.42", kProbePort, ProbeMode::kAnswerOnce);
    ProbeResponder silent("127.0.0.43", kProbePort, ProbeMode::kSilent);
    for (ProbeResponder* r : {&answering, &half, &silent})
        r->Start();
    std::vector<devserver::Node> nodes = {MakeNode(1, "4403", "深圳电信01", "1,2,3", "127.0.0.41"),
                                          MakeNode(2, "4401", "广州联通02", "1,2", "127.0.0.42"),
                                          MakeNode(3, "4403", "深圳移动03", "1,2,3", "127.0.0.43")};
    nodes[0].is_recommend = 1;
    OpenWithData(nodes);

    // The areas worker picks the first province ("全部线路") and fetches; the ping results
    // arrive later and are merged into the rows.
    ASSERT_TRUE(PumpUntil([&] {
        return RowTexts(L"node_loss") == std::vector<std::wstring>{L"0%", L"50%", L"100%"};
    }));
    EXPECT_EQ(RowTexts(L"node_name"),
              (std::vector<std::wstring>{L"深圳电信01", L"广州联通02", L"深圳移动03"}));
    const std::vector<std::wstring> times = RowTexts(L"node_time");
    EXPECT_EQ(times[0].substr(times[0].size() - 2), L"ms");
    EXPECT_EQ(times[2], L"No Ping");
    EXPECT_EQ(LastFetchField("province_id"), "1");
    EXPECT_EQ(Text(L"cbx_account_sheng"), L"全部线路");
    // The merge went into the manager's records: the connect path shows what the row shows.
    EXPECT_EQ((*Core().GetNodeList(2))[1]->loss, L"50%");

    // Row 0 carries the badge and the selection marker; the others neither.
    SOUI::SListView* list = dlg->GetNodeListView();
    EXPECT_EQ(list->GetSel(), 0);
    for (int i = 0; i < 3; ++i) {
        SOUI::SItemPanel* panel = list->GetItemPanel(i);
        EXPECT_EQ(panel->FindChildByName(L"tuijain")->IsVisible(FALSE), i == 0) << i;
        EXPECT_EQ(panel->FindChildByName(L"img_node")->IsVisible(FALSE), i == 0) << i;
    }
    // The pager shows one page.
    EXPECT_TRUE(IsShown(L"radio_shuzi_1"));
    EXPECT_FALSE(IsShown(L"radio_shuzi_2"));
    plat::SetTimeScale(0);
}

TEST_F(NodeList, ARowClickPicksTheNodeTheNextConnectDials) {
    OpenWithData(Nodes(4));
    ASSERT_TRUE(WaitForRows(6));
    ASSERT_TRUE(WaitForLatencies());
    ASSERT_TRUE(driver->SelectRow(*dlg, L"list_advance", 2));
    driver->PumpIdle();
    ProxyNode* picked = (*Core().GetNodeList(2))[2];
    EXPECT_EQ(Core().GetNodeManage()->GetSelectedNode(), picked);
    ASSERT_NE(dlg->GetSelectedNode(), nullptr);
    EXPECT_EQ(dlg->GetSelectedNode()->server_name, picked->server_name);
    EXPECT_TRUE(dlg->GetNodeListView()->GetItemPanel(2)->FindChildByName(L"img_node")->IsVisible());
    EXPECT_FALSE(
        dlg->GetNodeListView()->GetItemPanel(0)->FindChildByName(L"img_node")->IsVisible());

    Core().StartConnect();
    ASSERT_TRUE(PumpUntil([&] { return g_bConnected.load() == 1; }));
    ASSERT_TRUE(Core().GetDialNode());
    EXPECT_EQ(Core().GetDialNode()->server_name, L"深圳电信3");
    EXPECT_EQ(picked->server_name, L"深圳电信3");

    // While a tunnel is up a row click changes nothing.
    ASSERT_TRUE(driver->SelectRow(*dlg, L"list_advance", 1));
    driver->PumpIdle();
    EXPECT_EQ(Core().GetNodeManage()->GetSelectedNode(), picked);
    EXPECT_EQ(dlg->GetSelectedNode()->server_name, L"深圳电信3");
    Core().StopProxy();
}

TEST_F(NodeList, RowsStaySoundWhileAFetchRebuildsTheList) {
    OpenWithData(Nodes(6));
    ASSERT_TRUE(WaitForRows(8));
    ASSERT_TRUE(WaitForLatencies());

    // Fetches on a worker of their own rebuild the records while the window binds the rows
    // and takes clicks (a sanitizer build reports any unguarded read).
    CProxyNodeManage* manage = Core().GetNodeManage();
    std::atomic<bool> done{false};
    plat::ThreadHandle fetcher = plat::ThreadHandle::Start([&] {
        const std::string body = DynamicServerBody(g_strProvinceId, g_strCityId, g_strToken, 1);
        for (int i = 0; i < 15; ++i) {
            manage->RequestNodes(GetApiUrlDynamicServer(), body);
            manage->RebuildLists();
        }
        done = true;
    });
    auto rebind = [&] {
        static_cast<SOUI::SAdapterBase*>(dlg->GetNodeListView()->GetAdapter())
            ->notifyDataSetChanged();
    };
    int passes = 0;
    while (!done.load() || passes < 3) {
        rebind();
        driver->SelectRow(*dlg, L"list_advance", 1 + passes % 3);
        ++passes;
    }
    fetcher.Wait(plat::kInfinite);

    // The last binding shows the last fetch; a click on a row of it picks that node.
    rebind();
    ASSERT_EQ(RowTexts(L"node_name").size(), 8u);
    ASSERT_TRUE(driver->SelectRow(*dlg, L"list_advance", 3));
    driver->PumpIdle();
    ASSERT_NE(dlg->GetSelectedNode(), nullptr);
    EXPECT_EQ(dlg->GetSelectedNode()->server_name, RowTexts(L"node_name")[3]);
    EXPECT_EQ(manage->GetSelectedNode(), (*manage->GetNodeList(2))[3]);
}

TEST_F(NodeList, ARowOfAnOlderListSelectsNothing) {
    OpenWithData(Nodes(4));
    ASSERT_TRUE(WaitForRows(6));
    CProxyNodeManage* manage = Core().GetNodeManage();
    // The list changes under the bound rows (a search the window has not been told of).
    manage->FilterByName(L"广州");
    ASSERT_TRUE(driver->SelectRow(*dlg, L"list_advance", 1));
    driver->PumpIdle();
    EXPECT_FALSE(manage->HasSelection());
    EXPECT_EQ(dlg->GetSelectedNode(), nullptr);
}

TEST_F(NodeList, ModeRuleFollowsTheFirstAndTheSelectedNode) {
    // Only the Fuzhou nodes: row 0 offers PPTP only, row 1 IKEv2 and L2TP.
    OpenWithData(Nodes(0));
    ASSERT_TRUE(WaitForRows(2));
    // The latency results select row 0 again when they are shown: wait for that first.
    ASSERT_TRUE(WaitForLatencies());
    EXPECT_EQ(Core().GetProxyMode(), 2);
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode3")->IsChecked());
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode1")->IsDisabled());
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode2")->IsDisabled());

    // Selecting row 1 (modes 1 and 2): the binding of row 0 moves the mode to 2 and row 1
    // then to 0; the radio of mode 3 ends disabled.
    ASSERT_TRUE(driver->SelectRow(*dlg, L"list_advance", 1));
    driver->PumpIdle();
    EXPECT_EQ(Core().GetProxyMode(), 0);
    EXPECT_TRUE(dlg->FindChildByName(L"proxyMode3")->IsDisabled());
    EXPECT_FALSE(dlg->FindChildByName(L"proxyMode1")->IsDisabled());
}

TEST_F(NodeList, ProvinceAndCityNarrowTheList) {
    OpenWithData(Nodes(6));
    ASSERT_TRUE(WaitForRows(8));
    const size_t fetches = FetchCount();

    // Province 广东 (row 1): the cities are 广州 and 深圳, the list restarts at page 1.
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 1));
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    ASSERT_TRUE(WaitForRows(6));
    EXPECT_EQ(LastFetchField("province_id"), "44");
    EXPECT_EQ(LastFetchField("city_id"), "");
    EXPECT_EQ(LastFetchField("page"), "1");
    EXPECT_EQ(Text(L"chengshi_cueText"), L"城市");
    EXPECT_EQ(Combo(L"cbx_account_shi")->GetCurSel(), -1);

    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_shi", 0));
    ASSERT_TRUE(WaitForFetch(fetches + 2));
    ASSERT_TRUE(WaitForRows(3));
    EXPECT_EQ(LastFetchField("city_id"), "4401");
    EXPECT_EQ(Text(L"chengshi_cueText"), L"");
    for (const std::wstring& name : RowTexts(L"node_name"))
        EXPECT_EQ(name.rfind(L"广州", 0), 0u) << std::string(name.begin(), name.end());

    // A province without cities: an empty city list, which is safe to open and pick from.
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 3));
    ASSERT_TRUE(WaitForFetch(fetches + 3));
    EXPECT_EQ(LastFetchField("province_id"), "62");
    EXPECT_TRUE(dlg->Cities().empty());
    EXPECT_FALSE(driver->DropDownPick(*dlg, L"cbx_account_shi", 0));
    EXPECT_TRUE(Combo(L"cbx_account_shi")->SetCurSel(0) == FALSE ||
                Combo(L"cbx_account_shi")->GetWindowText().IsEmpty());
    EXPECT_EQ(g_strCityId, L"");
    ASSERT_TRUE(WaitForRows(0));
}

TEST_F(NodeList, CityCaseAndAChoiceWhileFetchingStartsNoSecondFetch) {
    std::vector<Area> areas = {{"ab", "0", "省甲", 1}, {"c1", "AB", "城乙", 2}};
    ServeData(areas, {MakeNode(1, "c1", "乙01")});
    LogIn();
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return FetchCount() == 1 && Core().m_nRefreshState.load() != 1; }));
    // A city whose parent differs only in case is listed.
    g_strProvinceId = L"ab";
    auto* city = Combo(L"cbx_account_shi");
    EXPECT_EQ(city->GetListView()->GetAdapter()->getCount(), 1);

    const size_t fetches = FetchCount();
    Core().m_nRefreshState = 1;  // a fetch runs
    dlg->OnCityChosen(L"c1");
    EXPECT_EQ(g_strCityId, L"c1");
    EXPECT_EQ(g_nNodePage.load(), 1);
    Core().m_nRefreshState = 0;
    driver->PumpIdle();
    EXPECT_EQ(FetchCount(), fetches);
}

// The province and city change on the UI thread while a fetch runs on its worker: the fetch
// asks for the choice it started with (a ThreadSanitizer build reports a worker that reads the
// ids the window is writing), and the next fetch for the new one.
TEST_F(NodeList, ProvinceChangedWhileAFetchRunsLeavesThatFetchAlone) {
    OpenWithData(Nodes(6));
    ASSERT_TRUE(WaitForRows(8));
    ASSERT_TRUE(WaitForFetch(1));
    const std::string first = LastFetchField("province_id");
    const size_t fetches = FetchCount();

    // Three seconds of real time: the answer comes after the choices, before a time-out.
    dev->SetFault(devserver::kPathDynamicServer,
                  devserver::Fault::Delay(testsupport::RealMs(3000)));
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    ASSERT_TRUE(PumpUntil([&] { return FetchCount() == fetches + 1; }));
    ASSERT_EQ(Core().m_nRefreshState.load(), 1);
    // Province 广东, then a city of it, while the answer is on its way: no second fetch.
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 1));
    ASSERT_TRUE(driver->DropDownPick(*dlg, L"cbx_account_shi", 1));
    EXPECT_EQ(g_strProvinceId, L"44");
    EXPECT_EQ(g_strCityId, L"4403");
    EXPECT_EQ(FetchCount(), fetches + 1);
    EXPECT_EQ(LastFetchField("province_id"), first);
    EXPECT_EQ(LastFetchField("city_id"), "");

    ASSERT_TRUE(WaitForFetch(fetches + 1));
    dev->ClearFaults();
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    ASSERT_TRUE(WaitForFetch(fetches + 2));
    EXPECT_EQ(LastFetchField("province_id"), "44");
    EXPECT_EQ(LastFetchField("city_id"), "4403");
    ASSERT_TRUE(WaitForRows(3));
}

TEST_F(NodeList, ChoicesBeforeTheAreasArrive) {
    // The window opens before the log-in: no areas, no fetch of its own.
    ServeData(Areas(), Nodes(2));
    OpenWindow();
    EXPECT_EQ(Combo(L"cbx_account_sheng")->GetListView()->GetAdapter()->getCount(), 0);
    EXPECT_FALSE(driver->DropDownPick(*dlg, L"cbx_account_sheng", 0));
    EXPECT_FALSE(driver->DropDownPick(*dlg, L"cbx_account_shi", 0));
    driver->PumpIdle();
    EXPECT_EQ(FetchCount(), 0u);
    EXPECT_EQ(RowTexts(L"node_name").size(), 0u);
}

TEST_F(NodeList, TheAreasWorkerEndsWithTheWindow) {
    // The areas of the log-in are slow to come: the window goes first, without waiting.
    plat::EventHandle release = plat::EventHandle::Create(true, false);
    g_hAreasThread = plat::ThreadHandle::Start([release] { release.Wait(plat::kInfinite); });
    OpenWindow();
    // In real time the window would wait 5 s for a worker that did not end with it.
    plat::SetTimeScale(1.0);
    const auto start = std::chrono::steady_clock::now();
    CloseWindow();
    const auto took = std::chrono::steady_clock::now() - start;
    plat::SetTimeScale(0);
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    release.Set();
    g_hAreasThread.Wait(plat::kInfinite);
    g_hAreasThread = plat::ThreadHandle();
    EXPECT_EQ(FetchCount(), 0u);
}

TEST_F(NodeList, PagerWalksSeveralPages) {
    // 60 + 2 nodes at 8 a page: 8 pages, more than the strip's seven slots.
    OpenWithData(Nodes(60));
    ASSERT_TRUE(WaitForRows(8));
    ASSERT_EQ(g_nNodePages.load(), 8);
    for (int k = 1; k <= 7; ++k) {
        EXPECT_TRUE(IsShown(SStringW().Format(L"radio_shuzi_%d", k).c_str())) << k;
        EXPECT_EQ(Text(SStringW().Format(L"text_shuzi_%d", k).c_str()), std::to_wstring(k));
    }
    auto labels = [&] {
        std::wstring all;
        for (int k = 1; k <= 7; ++k)
            all += Text(SStringW().Format(L"text_shuzi_%d", k).c_str()) + L" ";
        return all;
    };
    auto go = [&](const wchar_t* button, int page) {
        const size_t fetches = FetchCount();
        ASSERT_TRUE(Click(button));
        ASSERT_TRUE(WaitForFetch(fetches + 1));
        ASSERT_TRUE(PumpUntil([&] { return g_nNodeCurrentPage.load() == page; }));
        EXPECT_EQ(LastFetchField("page"), std::to_string(page));
    };
    go(L"btn_next", 2);
    go(L"btn_next", 3);
    go(L"btn_next", 4);
    EXPECT_EQ(labels(), L"1 2 3 4 5 6 7 ");
    go(L"btn_next", 5);  // page 5 of 8: 2..8 with 5 in slot 4
    EXPECT_EQ(labels(), L"2 3 4 5 6 7 8 ");
    EXPECT_TRUE(dlg->FindChildByName(L"radio_shuzi_4")->IsChecked())
        << labels() << driver->GetAttr(*dlg, L"text_shuzi_1", L"colorText").str().size();
    EXPECT_EQ(driver->GetAttr(*dlg, L"text_shuzi_4", L"colorText").MakeLower(), L"#ffffff");
    go(L"radio_shuzi_17", 8);  // the last slot: labels stay, slot 7
    EXPECT_EQ(dlg->GetPagerSlot(), 7);
    EXPECT_TRUE(dlg->FindChildByName(L"radio_shuzi_7")->IsChecked());
    ASSERT_TRUE(WaitForRows(6));  // 62 nodes: the last page holds 6
    const size_t atEnd = FetchCount();
    EXPECT_TRUE(Click(L"btn_next"));  // no page after the last
    driver->PumpIdle();
    EXPECT_EQ(FetchCount(), atEnd);
    go(L"radio_shuzi_11", 2);  // first slot holds 2: labels 1..7, slot 2
    EXPECT_EQ(labels(), L"1 2 3 4 5 6 7 ");
    EXPECT_EQ(dlg->GetPagerSlot(), 2);
    go(L"radio_shuzi_13", 3);  // an inner slot: labels stay
    EXPECT_EQ(labels(), L"1 2 3 4 5 6 7 ");
    go(L"btn_prev", 2);
}

TEST_F(NodeList, SearchFiltersTheShownListAndARefreshClearsIt) {
    OpenWithData(Nodes(6));
    ASSERT_TRUE(WaitForRows(8));
    Search(L"广州");
    ASSERT_TRUE(WaitForRows(3));
    for (const std::wstring& name : RowTexts(L"node_name"))
        EXPECT_EQ(name.rfind(L"广州", 0), 0u);

    // "刷新" empties the search (the full list comes back) and fetches again.
    const size_t fetches = FetchCount();
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    ASSERT_TRUE(WaitForFetch(fetches + 1));
    EXPECT_TRUE(WaitForRows(8)) << RowTexts(L"node_name").size() << " "
                                << Core().GetNodeList(2)->size() << " "
                                << Core().GetNodeList(1)->size();
    EXPECT_EQ(Text(L"line_search_edit"), L"");

    // While a fetch runs "刷新" only clears the search text.
    Core().m_nRefreshState = 1;
    Search(L"深圳");
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    driver->PumpIdle();
    EXPECT_EQ(Text(L"line_search_edit"), L"");
    EXPECT_EQ(FetchCount(), fetches + 1);
    Core().m_nRefreshState = 0;
}

TEST_F(NodeList, FailedFetchEmptiesThePagerAndViewCodesAboveEightAreNotTaken) {
    OpenWithData(Nodes(20));
    ASSERT_TRUE(WaitForRows(8));
    ASSERT_TRUE(IsShown(L"radio_shuzi_3"));
    dev->SetRefusing(devserver::kSiteApi, true);
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    ASSERT_TRUE(PumpUntil([&] { return Core().m_nRefreshState.load() == 2; }));
    dev->SetRefusing(devserver::kSiteApi, false);
    ASSERT_TRUE(WaitForRows(0));
    EXPECT_FALSE(IsShown(L"radio_shuzi_1"));
    EXPECT_FALSE(IsShown(L"radio_shuzi_3"));
    ASSERT_TRUE(Click(L"btn_noterefresh_advance1"));
    ASSERT_TRUE(WaitForRows(8));
    LRESULT result = 0;
    EXPECT_FALSE(dlg->ProcessWindowMessage(dlg->m_hWnd, WM_VIEW_NODELIST, 9, 0, result));
    // Code 0 with a non-zero value keeps the selection.
    dlg->GetNodeListView()->SetSel(3);
    dlg->SendMessage(WM_VIEW_NODELIST, 0, 1);
    EXPECT_EQ(dlg->GetNodeListView()->GetSel(), 3);
    dlg->SendMessage(WM_VIEW_NODELIST, 8, 0);
    EXPECT_EQ(dlg->GetNodeListView()->GetSel(), 0);
}

}  // namespace
}  // namespace infor_test
