// Screenshots of the information window's pages and panels (offscreen raster).
#include <gtest/gtest.h>

#include "common/log_buffer.h"
#include "devserver/handlers/endpoints.h"
#include "infor_fixture.h"
#include "kit/scombo_view.h"
#include "kit/sdl/ssdl_backend.h"
#include "platform/scm.h"
#include "platform/sim.h"
#include "support/probe_responder.h"

namespace infor_test {
namespace {

using devserver::ProbeMode;
using devserver::ProbeResponder;

// Fixture for the golden screenshot tests; each test fills the window, takes a shot with Shot and
// compares it against a stored PNG with MatchesGolden.
class Goldens : public InforTest {
protected:
    // Pumps idle work first so that pending layout and painting are done before the host window is
    // captured. The bitmap may be null, so every caller asserts on it before comparing.
    SOUI::SAutoRefPtr<SOUI::SBitmap> Shot() {
        driver->PumpIdle();
        return kit->Sdl()->Snapshot(dlg->GetHostHwnd());
    }
};

TEST_F(Goldens, NodeListPage) {
    // A probe's answer comes from a responder thread: the probes wait for it in real time, or a
    // busy machine turns an answer into a loss.
    plat::SetTimeScale(1.0);
    // Three responders on separate loopback addresses: one answers every probe, one answers only
    // its first probe, and one never answers.
    ProbeResponder fast("127.0.0.51", kProbePort, ProbeMode::kAnswer);
    ProbeResponder half("127.0.0.52", kProbePort, ProbeMode::kAnswerOnce);
    ProbeResponder silent("127.0.0.53", kProbePort, ProbeMode::kSilent);
    for (ProbeResponder* r : {&fast, &half, &silent})
        r->Start();
    // Rows take addresses[i % 3], so the rows cycle through the answering, once-answering and
    // silent responders: rows 0, 1 and 2 get .51, .52 and .53.
    const char* addresses[] = {"127.0.0.51", "127.0.0.52", "127.0.0.53"};
    std::vector<devserver::Node> nodes;
    const char* names[] = {"深圳电信", "广州联通", "深圳移动", "广州电信"};
    // Twenty nodes with ids 100 to 119; odd rows are in 4401 and even rows in 4403. A name is
    // names[i % 4] plus a zero below row 9 plus i + 1, so row 0 gets names[0] + "01" and row 9
    // gets names[1] + "10".
    for (int i = 0; i < 20; ++i) {
        nodes.push_back(
            MakeNode(100 + i, i % 2 ? "4401" : "4403",
                     std::string(names[i % 4]) + (i < 9 ? "0" : "") + std::to_string(i + 1),
                     "1,2,3", addresses[i % 3]));
        // Only rows 0 and 4 are marked recommended.
        nodes.back().is_recommend = i == 0 || i == 4;
    }
    ServeData({{"1", "0", "全部线路", 1},
               {"44", "0", "广东", 1},
               {"4401", "44", "广州", 2},
               {"4403", "44", "深圳", 2}},
              nodes);
    LogIn();
    OpenWindow();
    // The wait ends when eight rows are shown and every latency cell has left "--". Row 1 uses the
    // once-answering responder and row 2 the silent one, so their losses must read 50% and 100%.
    // The wait runs against the real-network timeout.
    ASSERT_TRUE(PumpUntil(
        [&] {
            // Every row measured (the half-answering responder answers only its first probe).
            const auto loss = RowTexts(L"node_loss");
            const auto times = RowTexts(L"node_time");
            if (loss.size() != 8 || loss[1] != L"50%" || loss[2] != L"100%")
                return false;
            for (const std::wstring& time : times) {
                if (time == L"--")
                    return false;
            }
            return true;
        },
        testsupport::kRealNetworkMs));
    // The latency texts vary from run to run: the golden shows fixed ones.
    for (int i = 0; i < 8; ++i) {
        // Row i gets 12 + 7·i ms, so row 3 reads "33ms". Cells reading "No Ping" are kept as they
        // are.
        SOUI::SWindow* time =
            dlg->GetNodeListView()->GetItemPanel(i)->FindChildByName(L"node_time");
        if (time->GetWindowText() != L"No Ping")
            time->SetWindowText(SOUI::SStringW().Format(L"%dms", 12 + 7 * i));
    }
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "infor_node_list.png"));
    // Puts the time scale back to 0 after the real-time setting made at the start of the test.
    plat::SetTimeScale(0);
}

TEST_F(Goldens, ProvinceDropDownAsTallAsItsRows) {
    // Six entries have parent "0" at level 1, and the wait below expects six rows in the list;
    // "4401" is at level 2. The node list is served empty.
    ServeData({{"1", "0", "全部线路", 1},
               {"44", "0", "广东", 1},
               {"45", "0", "广西", 1},
               {"46", "0", "海南", 1},
               {"65", "0", "新疆维吾尔自治区伊犁哈萨克自治州", 1},
               {"35", "0", "福建", 1},
               {"4401", "44", "广州", 2}},
              {});
    LogIn();
    OpenWindow();
    auto* province = dlg->FindChildByName2<SOUI::SComboView>(L"cbx_account_sheng");
    ASSERT_NE(province, nullptr);
    // The areas shown and the (empty) node list of the first province fetched.
    ASSERT_TRUE(PumpUntil([&] {
        // Waits for three things: the six rows, a logged request to the dynamic server path, and
        // m_nRefreshState no longer being 1.
        return province->GetListView()->GetItemCount() == 6 &&
               !dev->Log().To(devserver::kPathDynamicServer).empty() &&
               Core().m_nRefreshState.load() != 1;
    }));
    province->DropDown();
    // Six rows of 20 px in a 1 px frame: no empty space below them.
    EXPECT_EQ(province->GetListView()->GetWindowRect().Height(), 6 * 20 + 2);
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "infor_province_drop_down.png"));
    province->CloseUp();
    // Chosen, a name wider than the box ends in "..." there.
    province->SetCurSel(4);
    shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "infor_province_long_name.png"));
}

TEST_F(Goldens, SettingsAndLogPages) {
    Core();
    OpenWindow();
    // Page 1 is shown with the timed change checked and an interval of 30 typed in.
    dlg->ShowPage(1);
    dlg->FindChildByName(L"time_change_ip")->SetCheck(TRUE);
    dlg->FindChildByName(L"time_change_ip_edit")->SetWindowText(L"30");
    auto settings = Shot();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(MatchesGolden(*settings, "infor_settings.png"));

    // Clears the buffer so that the log page holds only the five lines added here.
    CLogBuffer::GetInstance()->Clear();
    for (const wchar_t* line :
         {L"一键代理IP", L"开始获取服务器列表", L"服务器名称: 深圳电信01", L"代理开始： 模式1",
          L"模式1代理失败: 868 The name of the remote server could not be resolved."})
        CLogBuffer::GetInstance()->Add(line);
    dlg->ShowPage(2);
    dlg->ShowLog();
    dlg->CopyLog();
    // The time stamps change from run to run: the golden shows fixed ones.
    SOUI::SStringW text = Text(L"log_txt").c_str();
    // Each line keeps its text after the first ']' and gets a fixed stamp and "\r\n" in front of
    // it.
    SOUI::SStringW fixed;
    for (const SOUI::SStringW& line : CLogBuffer::GetInstance()->GetLines())
        fixed += SOUI::SStringW(L"[2026-12-13 00:19:48]") + line.Mid(line.Find(L']') + 1) + L"\r\n";
    // Equal lengths show that the displayed text has stamps of the same width and the same line
    // endings, so the golden differs only in the stamp digits.
    ASSERT_EQ(text.GetLength(), fixed.GetLength());
    dlg->FindChildByName(L"log_txt")->SetWindowText(fixed.c_str());
    auto log = Shot();
    ASSERT_TRUE(log);
    EXPECT_TRUE(MatchesGolden(*log, "infor_log.png"));
}

TEST_F(Goldens, ServicesPage) {
    Core();
    OpenWindow();
    for (const wchar_t* name :
         {L"eventlog", L"SstpSvc", L"RasAuto", L"RasMan", L"PolicyAgent", L"TapiSrv"})
        plat::sim::scm::SetState(name, plat::kServiceRunning);
    plat::sim::scm::SetState(L"RasMan", plat::kServiceStopped);
    dlg->ShowPage(3);
    auto services = Shot();
    ASSERT_TRUE(services);
    EXPECT_TRUE(MatchesGolden(*services, "infor_services.png"));
}

TEST_F(Goldens, OnlineElsewherePanels) {
    Core();
    OpenWindow();
    // The phone is cleared before the message is sent, with 11 as wParam.
    g_userInfo.strPhone = L"";
    dlg->SendMessage(WM_VIEW_CONNECTION, 11, 0);
    auto online = Shot();
    ASSERT_TRUE(online);
    EXPECT_TRUE(MatchesGolden(*online, "infor_online.png"));

    // The code panel is filled with a phone number and an error text, and its error area is made
    // visible.
    dlg->ShowOfflineCodePanel();
    dlg->FindChildByName(L"phone_number_Login_infor")->SetWindowText(L"13912345678");
    dlg->FindChildByName(L"bangding_phone_error_Login")->SetWindowText(L"手机号格式错误");
    dlg->FindChildByName(L"phone_error_Login")->SetVisible(TRUE, TRUE);
    auto code = Shot();
    ASSERT_TRUE(code);
    EXPECT_TRUE(MatchesGolden(*code, "infor_code_panel.png"));
}

}  // namespace
}  // namespace infor_test
