// The proxy log page with its copy to the clipboard, and the services page with the repair.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/log_buffer.h"
#include "infor_fixture.h"
#include "kit/sapplication.h"
#include "kit/sclipboard.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/scm.h"
#include "platform/sim.h"

namespace infor_test {
namespace {

namespace simscm = plat::sim::scm;

// The services page prints its lines in this order, and ServiceStatesInTheFixedOrder builds its
// expected text from this list.
const wchar_t* const kServices[] = {L"eventlog", L"SstpSvc",     L"RasAuto",
                                    L"RasMan",   L"PolicyAgent", L"TapiSrv"};

class Diagnostics : public InforTest {
protected:
    void SetUp() override {
        InforTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every service starts running and automatic, so each test changes only the ones it names.
        for (const wchar_t* name : kServices) {
            simscm::SetState(name, plat::kServiceRunning);
            simscm::SetStartType(name, plat::kServiceAutoStart);
        }
        // Core() brings up the controller before the window opens, because the repair button's
        // work runs there.
        Core();  // the repair is the controller's
        OpenWindow();
    }
};

TEST_F(Diagnostics, LogPageShowsNoSecretAndCopiesWhatItShows) {
    // The secrets sit in a query string of the log. A bare code value in JSON is expected to be
    // hidden too.
    g_strPassword = L"hunter2pass";
    g_strToken = L"tok-secret-123";
    CLogBuffer* log = CLogBuffer::GetInstance();
    log->AddFormat(L"login password=%s&token=%s", g_strPassword.str(), g_strToken.str());
    log->AddFormat(L"{\"code\":\"482913\"}");
    log->Add(L"第二行");
    dlg->ShowPage(2);
    dlg->ShowLog();
    const std::wstring shown = Text(L"log_txt");
    EXPECT_EQ(shown.find(L"hunter2pass"), std::wstring::npos);
    EXPECT_EQ(shown.find(L"tok-secret-123"), std::wstring::npos);
    EXPECT_EQ(shown.find(L"482913"), std::wstring::npos);
    // Lines are joined with CRLF, and the last line ends with one as well.
    EXPECT_NE(shown.find(L"第二行\r\n"), std::wstring::npos);
    EXPECT_EQ(shown.substr(shown.size() - 2), L"\r\n");
    EXPECT_TRUE(dlg->FindChildByName(L"log_txt")->IsDisabled());

    // The copy is the page's snapshot, not the live log.
    log->Add(L"later line");
    ASSERT_TRUE(Click(L"btn_copy_log"));
    // The clipboard holds exactly the snapshot, without "later line", and is closed again after
    // the copy.
    EXPECT_EQ(app->GetMemClipboard().GetText().str(), shown);
    EXPECT_FALSE(app->GetMemClipboard().IsOpen());
    EXPECT_EQ(Text(L"copy_log_infor"), L"日志内容已复制到剪贴板");

    // A busy clipboard: the error and its code; opening the page again clears the status.
    app->GetMemClipboard().FailNextOpen(5);
    ASSERT_TRUE(Click(L"btn_copy_log"));
    EXPECT_EQ(Text(L"copy_log_infor"), L"打开剪切板失败 错误码:5");
    EXPECT_FALSE(app->GetMemClipboard().IsOpen());
    // After the log is cleared, showing it again empties both the text and the copy status.
    CLogBuffer::GetInstance()->Clear();
    dlg->ShowLog();
    EXPECT_EQ(Text(L"log_txt"), L"");
    EXPECT_EQ(Text(L"copy_log_infor"), L"");
}

// On a display the copy goes to the system's clipboard, with its rules: closed after the
// copy, and refused while another thread holds it for another window.
TEST_F(Diagnostics, LogCopyReachesTheSystemsClipboard) {
    // The system clipboard lives on this test's stack, so it is detached from the application at
    // the end.
    SOUI::SPlatClipboard system;
    app->SetClipboard(&system);
    CLogBuffer::GetInstance()->Add(L"拨号 连接成功");
    dlg->ShowPage(2);
    dlg->ShowLog();
    const std::wstring shown = Text(L"log_txt");
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(Click(L"btn_copy_log"));
    EXPECT_EQ(Text(L"copy_log_infor"), L"日志内容已复制到剪贴板");
    std::wstring onBoard;
    // Opening for owner 0 succeeds only if the copy closed the clipboard. 0 is the success result
    // here.
    ASSERT_EQ(plat::clipboard::Open(0), 0u) << "left open by the copy";
    EXPECT_EQ(plat::clipboard::GetUnicodeText(&onBoard), 0u);
    EXPECT_EQ(plat::clipboard::Close(), 0u);
    EXPECT_EQ(onBoard, shown);

    // The promises order the threads: the other thread holds the clipboard for owner 0x4242 until
    // the copy has failed, then closes it.
    std::promise<void> opened;
    std::promise<void> release;
    std::thread other([&] {
        EXPECT_EQ(plat::clipboard::Open(0x4242), 0u);
        opened.set_value();
        release.get_future().wait();
        EXPECT_EQ(plat::clipboard::Close(), 0u);
    });
    opened.get_future().wait();
    // The click still succeeds. The failure shows only in the status line, with the same code 5 as
    // the busy memory clipboard.
    EXPECT_TRUE(Click(L"btn_copy_log"));
    EXPECT_EQ(Text(L"copy_log_infor"), L"打开剪切板失败 错误码:5");
    release.set_value();
    other.join();
    app->SetClipboard(nullptr);
}

TEST_F(Diagnostics, ServiceStatesInTheFixedOrder) {
    dlg->ShowPage(3);
    std::wstring running;
    for (const wchar_t* name : kServices)
        running += std::wstring(name) + L"  已经开启服务\r\n";
    EXPECT_EQ(Text(L"vpn_fix_infor"), running);

    // A stopped service and a removed one both read as closed, and each keeps its fixed place.
    simscm::SetState(L"RasMan", plat::kServiceStopped);
    simscm::Remove(L"TapiSrv");
    dlg->ShowServiceStatus();
    const std::vector<SOUI::SStringW> lines = CInforDlg::QueryServiceStates();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], L"RasMan  服务关闭");
    EXPECT_EQ(lines[5], L"TapiSrv  服务关闭");
    EXPECT_EQ(lines[4], L"PolicyAgent  已经开启服务");

    // The states need no administrator rights (Windows grants anyone the query right).
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig config = saved;
    config.elevated = false;
    plat::SetConfig(config);
    const std::vector<SOUI::SStringW> unelevated = CInforDlg::QueryServiceStates();
    plat::SetConfig(saved);
    EXPECT_EQ(lines, unelevated);

    // Without rights to the manager every service reads as closed.
    simscm::DenyManager(true);
    // With the manager denied, every line reads as closed, like a removed service.
    for (const SOUI::SStringW& line : CInforDlg::QueryServiceStates())
        EXPECT_NE(line.str().find(L"  服务关闭"), std::wstring::npos);
    simscm::DenyManager(false);
}

TEST_F(Diagnostics, RepairReplacesTheStatesWithItsLines) {
    simscm::SetState(L"RasMan", plat::kServiceStopped);
    simscm::SetState(L"PolicyAgent", plat::kServiceStopped);
    // Two stopped services, one set to fail its start with 1068, give one success line and one
    // failure line carrying the code.
    simscm::FailStart(L"PolicyAgent", 1068);
    dlg->ShowPage(3);
    ASSERT_TRUE(Click(L"btn_vpn_fix"));
    const std::wstring shown = Text(L"vpn_fix_infor");
    EXPECT_NE(shown.find(L"RasMan  服务开启成功\r\n"), std::wstring::npos) << shown.size();
    EXPECT_NE(shown.find(L"PolicyAgent  服务开启失败  1068\r\n"), std::wstring::npos);
    // No line reads closed, so the repair's lines replace the state list rather than add to it.
    EXPECT_EQ(shown.find(L"服务关闭"), std::wstring::npos);
}

}  // namespace
}  // namespace infor_test
