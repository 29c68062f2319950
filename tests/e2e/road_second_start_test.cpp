// Second start: the account that a first log-in saved logs in by itself; a second copy of the
// program brings the running one to the front and ends; a plan is bought by scanning the
// member centre's QR code and paying at the payment site, and the account menu shows the later
// expiry; switching the user from the tray leads back to the login dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "devserver/handlers/endpoints.h"
#include "e2e/road_steps.h"
#include "e2e/support/other_window.h"
#include "platform/http.h"

namespace e2e {
namespace {

// What a phone's camera reads from the window's screenshot (zbarimg); "" when nothing.
std::string ReadQrCode(Session& s, const std::string& shotPath) {
    const std::string out = s.ScratchFile("zbarimg.out");
    std::filesystem::remove(out);  // the output is appended to
    ChildProcess zbar;
    ChildProcess::Options options;
    options.argv = {"/usr/bin/zbarimg", "--nodbus", "-q", "--raw", "-Sbinary", shotPath};
    options.outputFile = out;
    if (!zbar.Start(options) || zbar.Wait(kProcessMs) != 0)
        return std::string();
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The phone opens the payment link; the page's answer.
std::string OpenOnPhone(const std::string& link) {
    plat::http::Request request;
    const std::wstring url(link.begin(), link.end());
    if (plat::http::Failed(request.Open(L"GET", url)) || plat::http::Failed(request.Send()))
        return std::string();
    std::string body;
    bool empty = false;
    request.GetResponseBody(&body, &empty);
    return body;
}

size_t StackIndex(const std::vector<unsigned long>& stack, unsigned long xid) {
    return static_cast<size_t>(std::find(stack.begin(), stack.end(), xid) - stack.begin());
}

TEST(RoadSecondStart, SavedAccountSecondCopyPlanByQrCodeAndSwitchUser) {
    Session s;
    ASSERT_TRUE(s.Ready());

    // First start: the user logs in with both options on, then logs out from the account
    // menu, which ends the program when no proxy runs.
    ASSERT_TRUE(s.StartClient());
    ASSERT_NO_FATAL_FAILURE(LogInOnDialog(s, "demo", "demo1234", true, true));
    ASSERT_TRUE(s.WaitWindow("XML_MAINWND"));
    EXPECT_EQ(s.Find("XML_MAINWND", "btn_username").text, "demo");
    ASSERT_TRUE(OpenAccountMenu(s));
    ASSERT_TRUE(s.Click("XML_usename_xiala", "exit_login_btn"));
    ASSERT_EQ(ClientExitCode(s, 1), 0);
    EXPECT_EQ(s.IniValue("config.dat", "LOGIN", "NAME"), "demo");
    const size_t logins = s.Server().Log().To(devserver::kPathLogin).size();

    // Second start: the main window comes without a click, logged in as the saved user.
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(s.WaitWindow("XML_MAINWND"));
    EXPECT_FALSE(s.ShownWindow("XML_LOGIN").has_value());
    EXPECT_EQ(s.Find("XML_MAINWND", "btn_username").text, "demo");
    EXPECT_EQ(s.Server().Log().To(devserver::kPathLogin).size(), logins + 1);
    EXPECT_EQ(ExpiryInAccountMenu(s), "有效期：2099-12-31 23:59:59");

    // The member centre from the account menu: plans of the service, the monthly one chosen.
    ASSERT_TRUE(OpenAccountMenu(s));
    ASSERT_TRUE(s.Click("XML_usename_xiala", "btn_xufei"));
    ASSERT_TRUE(s.WaitWindow("XML_MEMBER"));
    EXPECT_TRUE(s.WaitWindowHidden("XML_usename_xiala"));
    ASSERT_TRUE(s.WaitText("XML_MEMBER", "year_title", "月卡"));
    EXPECT_TRUE(s.Find("XML_MEMBER", "radio2_1").checked);

    // WeChat Pay: the order's link is shown as a QR code with the order's details.
    ASSERT_TRUE(s.Click("XML_MEMBER", "radio3_2"));
    ASSERT_TRUE(Session::WaitUntil([&] { return s.Find("XML_MEMBER", "radio3_2").checked; }));
    EXPECT_EQ(s.Find("XML_MEMBER", "showMoney").text, "30.00");
    ASSERT_TRUE(s.Click("XML_MEMBER", "now_payment"));
    ASSERT_TRUE(s.WaitShown("XML_MEMBER", "pay_infor"));
    EXPECT_FALSE(s.Find("XML_MEMBER", "select_pay").shown);
    EXPECT_EQ(s.Find("XML_MEMBER", "user_name1").text, "demo");
    EXPECT_EQ(s.Find("XML_MEMBER", "product_name1").text, "月卡");
    const std::string tradeNo = s.Find("XML_MEMBER", "orderId_name1").text;
    EXPECT_FALSE(tradeNo.empty());

    // The phone scans the code and pays at the payment site.
    const std::string shot = s.Shot("XML_MEMBER", "member-qr-code");
    ASSERT_FALSE(shot.empty());
    const std::string link = ReadQrCode(s, shot);
    const std::string payPage =
        "http://" + s.Server().HostOf(devserver::kSiteWeb) + devserver::kPathPayPage;
    ASSERT_EQ(link.rfind(payPage, 0), 0u) << link;
    EXPECT_NE(link.find(tradeNo), std::string::npos) << link;
    EXPECT_EQ(OpenOnPhone(link), "支付成功\n");

    // "已完成支付": the service says paid, the success panel shows.
    ASSERT_TRUE(s.Click("XML_MEMBER", "pay_finish"));
    ASSERT_TRUE(s.WaitShown("XML_MEMBER", "pay_sucess"));
    EXPECT_FALSE(s.Find("XML_MEMBER", "pay_infor").shown);

    // A second copy of the program brings the running one in front of another program's
    // window (the member centre, owned by the main window, stays above it) and ends without a
    // window of its own.
    const auto member = s.ShownWindow("XML_MEMBER");
    const auto mainWnd = s.ShownWindow("XML_MAINWND");
    ASSERT_TRUE(member && mainWnd);
    auto other = std::make_unique<OtherProgramsWindow>(s.ClientEnvironment().at("DISPLAY"));
    ASSERT_NE(other->Xid(), 0u);
    ASSERT_LT(StackIndex(StackingTopFirst(s), other->Xid()),
              StackIndex(StackingTopFirst(s), mainWnd->xid));
    const auto starts = [&] {
        const std::string logs = s.ReadLogs();
        size_t n = 0;
        for (size_t at = logs.find("程序开启"); at != std::string::npos;
             at = logs.find("程序开启", at + 1))
            ++n;
        return n;
    };
    const size_t startsBefore = starts();
    const std::unique_ptr<ChildProcess> second = s.StartSecondClient();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Wait(kProcessMs), 0);
    EXPECT_EQ(starts(), startsBefore);  // it ends before its log is opened
    // Under Wine the owned member centre is left out: Wine restacks on X only the window it
    // raises, as its own order of its windows does not hold the other program's window.
    const bool ownedChecked = !UnderWine();
    EXPECT_TRUE(Session::WaitUntil([&] {
        const std::vector<unsigned long> stack = StackingTopFirst(s);
        return (!ownedChecked ||
                StackIndex(stack, member->xid) < StackIndex(stack, mainWnd->xid)) &&
               StackIndex(stack, mainWnd->xid) < StackIndex(stack, other->Xid());
    })) << "the running client's main window is not brought to the front";
    other.reset();
    EXPECT_TRUE(s.ShownWindow("XML_MAINWND").has_value());

    // The member centre closes; the account menu shows the month added.
    ASSERT_TRUE(s.Click("XML_MEMBER", "MemberCenterClose"));
    ASSERT_TRUE(s.WaitWindowHidden("XML_MEMBER"));
    EXPECT_EQ(ExpiryInAccountMenu(s), "有效期：2100-01-30 23:59:59");
    EXPECT_EQ(s.Server().State().Data().FindAccount("demo")->expire_time, "2100-01-30 23:59:59");

    // "切换用户" from the tray menu: the client starts again at the login dialog, without the
    // update check and without logging in by itself.
    ASSERT_TRUE(s.Tray(true));
    std::optional<WindowInfo> menu;
    ASSERT_TRUE(Session::WaitUntil([&] {
        for (const WindowInfo& w : s.Windows())
            if (w.shown && w.layout.empty())
                menu = w;
        return menu.has_value();
    })) << "no tray menu";
    const int firstItemY = menu->rect.top + 1 + 12;
    ASSERT_TRUE(s.ClickAt(menu->rect.CenterX(), firstItemY));
    EXPECT_EQ(s.WaitClientExit(), 255);  // the restart's exit code, -1
    // The channel follows the successor, which starts with "change".
    ASSERT_TRUE(s.WaitWindow("XML_LOGIN"));
    EXPECT_TRUE(s.WaitText("XML_LOGIN", "txt_login_infro", "状态:更新检查完毕,请登录"));
    EXPECT_EQ(s.Find("XML_LOGIN", "cbx_account").text, "");
    EXPECT_FALSE(s.Find("XML_LOGIN", "login_ck_auto").checked);
    EXPECT_FALSE(s.ShownWindow("XML_MAINWND").has_value());
    EXPECT_EQ(s.Server().Log().To(devserver::kPathLogin).size(), logins + 1);
    s.Shot("XML_LOGIN", "login-after-switch");

    // Closing it ends the successor too.
    ASSERT_TRUE(s.Click("XML_LOGIN", "btn_close"));
    ASSERT_TRUE(s.WaitWindowHidden("XML_LOGIN"));
    s.ExpectNothingLeft({"demo1234"});
}

}  // namespace
}  // namespace e2e
