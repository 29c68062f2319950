/*
 * Test fixture for the info dialog. SetUp resets the program-wide node-list and settings globals.
 * OpenWindow creates, initialises and shows the dialog, and the helpers read, click and wait on
 * its named controls through the window driver. ServeData loads areas and nodes into the dev
 * server, and the fetch helpers read its request log. TestInforDlg counts deliveries of latency
 * results for WaitForLatencies.
 */
#include "infor_fixture.h"

#include "devserver/handlers/endpoints.h"
#include "golden/golden_image.h"

namespace infor_test {

using namespace SOUI;

devserver::Node MakeNode(int id, const std::string& areaId, const std::string& name,
                         const std::string& support, const std::string& pingIp) {
    devserver::Node node;
    node.id = id;
    node.area_id = areaId;
    node.server_name = name;
    // With no ping address, the server address falls back to the loopback while ping_ip stays
    // empty.
    node.server_ip = pingIp.empty() ? "127.0.0.1" : pingIp;
    node.ping_ip = pingIp;
    node.support = support;
    node.server_user = "1/2/3";
    // Credentials follow the id: node 7 gets "user7" and "pass7".
    node.vn = "user" + std::to_string(id);
    node.vp = "pass" + std::to_string(id);
    return node;
}

testsupport::WindowKitOptions InforTest::KitOptions() const {
    testsupport::WindowKitOptions options;
    options.modalWatchdogMs = 10000;
    options.notifyCenter = true;
    return options;
}

void InforTest::SetUp() {
    WindowTest::SetUp();
    // The node-list and settings values start as at a program start.
    g_strProvinceId = L"";
    g_strCityId = L"";
    g_nNodePage = 1;
    g_nNodeCurrentPage = 0;
    g_nNodePages = 0;
    g_nNodeCount = 0;
    g_bIpSwitchOff = 1;
    g_bHotkeyIpSwitch = 0;
    g_bTimedIpSwitch = 0;
    g_nIpSwitchInterval = 0;
    g_bConnected = 0;
    g_userInfo.strPhone = L"";
    g_userInfo.nPhoneBound = 0;
}

void InforTest::TearDown() {
    CloseWindow();
    WindowTest::TearDown();
}

void InforTest::ServeData(std::vector<devserver::Area> areas, std::vector<devserver::Node> nodes,
                          int pageSize) {
    // The vectors, taken by value, are moved into the server's data set inside its update.
    dev->State().UpdateData([&](devserver::DataSet& data) {
        data.areas = std::move(areas);
        data.nodes = std::move(nodes);
        data.node_page_size = pageSize;
    });
}

BOOL TestInforDlg::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp,
                                        LRESULT& lResult) {
    // The controller's state "latency results ready" of the node list.
    constexpr WPARAM kNodeListPinged = 8;
    // The base dialog handles the message first, so the count grows only after the latencies are
    // shown.
    const BOOL handled = CInforDlg::ProcessWindowMessage(hWnd, msg, wp, lp, lResult);
    if (msg == WM_VIEW_NODELIST && wp == kNodeListPinged)
        ++m_latenciesShown;
    return handled;
}

void InforTest::OpenWindow() {
    dlg = std::make_unique<TestInforDlg>();
    ASSERT_NE(dlg->Create(0, 100, 80), 0u);
    // WM_INITDIALOG is sent by hand after Create. Pending idle work is then pumped before any test
    // touches the window.
    dlg->SendMessage(WM_INITDIALOG);
    dlg->ShowWindow(SW_SHOW);
    driver->PumpIdle();
}

void InforTest::CloseWindow() {
    if (!dlg)
        return;
    // A test may already have destroyed the window itself, so only a live window is destroyed
    // before the object is freed.
    if (dlg->IsWindow())
        dlg->DestroyWindow();
    dlg.reset();
}

std::vector<std::wstring> InforTest::RowTexts(const wchar_t* name) {
    std::vector<std::wstring> out;
    SListView* list = dlg->GetNodeListView();
    // A missing list yields no rows. A row without a panel, or without a child of that name,
    // yields an empty string, which keeps indexes aligned with rows.
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
        SItemPanel* panel = list->GetItemPanel(i);
        SWindow* text = panel ? panel->FindChildByName(name) : nullptr;
        out.push_back(text ? text->GetWindowText().str() : L"");
    }
    return out;
}

bool InforTest::WaitForRows(size_t count) {
    // The fetch has ended too (the worker leaves the fetching state after the list shows).
    return PumpUntil([&] {
        // Without a controller only the row count matters. With one, the refresh state must also
        // have left 1.
        return RowTexts(L"node_name").size() == count &&
               (!HasCore() || Core().m_nRefreshState.load() != 1);
    });
}

bool InforTest::WaitForLatencies() {
    return PumpUntil([&] { return dlg && dlg->LatenciesShown() >= 1; });
}

bool InforTest::IsShown(const wchar_t* name) {
    return driver->IsShown(*dlg, name);
}

std::wstring InforTest::Text(const wchar_t* name) {
    return driver->GetText(*dlg, name).str();
}

bool InforTest::Click(const wchar_t* name) {
    return driver->Click(*dlg, name);
}

bool InforTest::ClickShown(const wchar_t* name) {
    SWindow* wnd = FindShown(*dlg, name);
    return wnd && driver->ClickWindow(wnd);
}

size_t InforTest::FetchCount() {
    return dev->Log().To(devserver::kPathDynamicServer).size();
}

std::string InforTest::LastFetchField(const std::string& key) {
    const auto requests = dev->Log().To(devserver::kPathDynamicServer);
    // With no request yet, this returns an empty string. Otherwise it returns the field from the
    // newest request, unscrambled by the dev server.
    return requests.empty() ? std::string() : dev->UnscrambledField(requests.back(), key);
}

::testing::AssertionResult MatchesGolden(const SBitmap& shot, const std::string& name,
                                         int tolerance) {
    return golden_test::MatchesGoldenImage(shot, "infor", name, tolerance);
}

}  // namespace infor_test
