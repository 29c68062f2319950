// Faults on the road, as a user meets them: the service's API host down (the client logs in
// through the backup address), the push channel dropped and back at the next log-in, a dial
// refused with 691, an exit during a long dial, and forced log-outs sent over the push
// channel.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "devserver/push_messages.h"
#include "e2e/road_steps.h"
#include "e2e/support/session.h"

namespace {

using namespace e2e::layouts;

using e2e::ClientExitCode;
using e2e::ExitFromMainMenu;
using e2e::kDemoPassword;
using e2e::LogInAsDemo;

// The one-key button clicked; true once the main window shows the connection.
bool ConnectOneKey(e2e::Session& s) {
    return s.Click(kMain, "name_main_one_key_IP_btn") && s.WaitShown(kMain, "name_main_sucess") &&
           s.WaitShown(kMain, "name_main_break_win");
}

// The break button clicked; true once the one-key button is back.
bool Break(e2e::Session& s) {
    return s.Click(kMain, "name_main_break_btn") &&
           s.WaitText(kMain, "name_main_one_key_IP_btn", "一键换IP");
}

// The user's exit from the main menu; the exit code of the session's client start `run`.
int ExitThroughMainMenu(e2e::Session& s, int run) {
    return ExitFromMainMenu(s) ? ClientExitCode(s, run) : -1000;
}

// No tunnel open in the simulation.
bool NoTunnel(e2e::Session& s) {
    const std::optional<std::vector<std::string>> tunnels = s.LiveTunnels();
    return tunnels && tunnels->empty();
}

TEST(RoadFaults, ApiHostDownTheBackupAddressCarriesTheLogIn) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    s.Server().SetRefusing(devserver::kSiteApi, true);
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    s.Shot(kMain, "main-through-backup");

    const std::vector<devserver::LoggedRequest> logins = s.Server().Log().To("/api/user/login");
    ASSERT_FALSE(logins.empty());
    for (const devserver::LoggedRequest& login : logins)
        EXPECT_EQ(login.request.site, devserver::kSiteBackup);
    // The account the user logged in with is the one shown.
    EXPECT_TRUE(s.WaitText(kMain, "btn_username", "demo")) << s.Find(kMain, "btn_username").text;

    EXPECT_EQ(ExitThroughMainMenu(s, 1), 0);
    s.ExpectNothingLeft({kDemoPassword});
}

TEST(RoadFaults, DialRefusedWith691ShowsTheCodeAndLeavesNoTunnel) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    ASSERT_TRUE(s.SimCtl({"ras", "fail-next", "691"}));

    ASSERT_TRUE(s.Click(kMain, "name_main_one_key_IP_btn"));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    s.Shot(kOffline, "offline-691");
    EXPECT_EQ(s.Find(kOffline, "maintipText").text, "错误码: 691 请选择其他模式尝试");
    EXPECT_TRUE(s.WaitText(kMain, "name_main_one_key_IP_btn", "一键换IP"));
    EXPECT_TRUE(s.Find(kMain, "name_main_brimla").shown);
    EXPECT_FALSE(s.Find(kMain, "name_main_break_win").shown);
    EXPECT_TRUE(NoTunnel(s));

    // Closed, the notice goes; the next try connects, and a break ends the tunnel.
    ASSERT_TRUE(s.Click(kOffline, "btn_close"));
    ASSERT_TRUE(s.WaitWindowHidden(kOffline));
    ASSERT_TRUE(ConnectOneKey(s));
    EXPECT_FALSE(NoTunnel(s));
    ASSERT_TRUE(Break(s));
    EXPECT_TRUE(e2e::Session::WaitUntil([&] { return NoTunnel(s); }));

    EXPECT_EQ(ExitThroughMainMenu(s, 1), 0);
    s.ExpectNothingLeft({kDemoPassword});
}

// "退出程序" while a ten-minute dial runs: the windows go at once, the dial is hung up and
// the client ends long before the dial would have.
TEST(RoadFaults, ExitDuringALongDialEndsAtOnce) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    ASSERT_TRUE(s.SimCtl({"ras", "delay", "600000"}));
    ASSERT_TRUE(s.Click(kMain, "name_main_one_key_IP_btn"));
    ASSERT_TRUE(s.WaitText(kMain, "name_main_one_key_IP_btn", "连接中..."));
    ASSERT_TRUE(e2e::Session::WaitUntil([&] {
        const std::optional<std::string> listed = s.SimCtl({"ras", "list"});
        return listed && listed->find("\tdialling") != std::string::npos;
    }));
    s.Shot(kMain, "dialling");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ExitFromMainMenu(s));
    EXPECT_TRUE(s.WaitWindowHidden(kMain));
    EXPECT_EQ(ClientExitCode(s, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(2));
    s.ExpectNothingLeft({kDemoPassword});
}

TEST(RoadFaults, PushChannelDroppedTheClientWorksOnAndTheNextStartAnnouncesItAgain) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    devserver::PushServer& push = s.Server().Push();
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    ASSERT_TRUE(push.WaitForOpen(1, std::chrono::milliseconds(e2e::kWindowMs)));
    ASSERT_TRUE(push.WaitForReceived(1, std::chrono::milliseconds(e2e::kWindowMs)));
    EXPECT_NE(push.Received()[0].find("\"online\""), std::string::npos) << push.Received()[0];

    push.Drop();
    ASSERT_TRUE(e2e::Session::WaitUntil([&] { return push.OpenConnections() == 0; }));
    // Nothing the user sees changes, and the service still serves: a connection and a break.
    EXPECT_TRUE(s.ShownWindow(kMain).has_value());
    EXPECT_FALSE(s.ShownWindow(kOffline).has_value());
    ASSERT_TRUE(ConnectOneKey(s));
    ASSERT_TRUE(Break(s));
    EXPECT_EQ(ExitThroughMainMenu(s, 1), 0);

    // The next start opens the channel again, announces itself and shows what is pushed.
    const size_t received = push.Received().size();
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    ASSERT_TRUE(push.WaitForOpen(1, std::chrono::milliseconds(e2e::kWindowMs)));
    ASSERT_TRUE(push.WaitForReceived(received + 1, std::chrono::milliseconds(e2e::kWindowMs)));
    EXPECT_NE(push.Received()[received].find("\"online\""), std::string::npos);
    devserver::PushNotice notice;
    notice.id = 77;
    notice.title = "线路维护";
    notice.content = "今晚线路维护，请提前保存工作。";
    push.PushText(devserver::PushNoticeFrame(notice));
    ASSERT_TRUE(s.WaitWindow("XML_NOTICE"));
    s.Shot("XML_NOTICE", "pushed-notice");

    EXPECT_EQ(ExitThroughMainMenu(s, 2), 0);
    s.ExpectNothingLeft({kDemoPassword});
}

TEST(RoadFaults, KickFromThePushChannelStopsTheTunnelAndTellsWhy) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    devserver::PushServer& push = s.Server().Push();
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(LogInAsDemo(s));
    ASSERT_TRUE(push.WaitForReceived(1, std::chrono::milliseconds(e2e::kWindowMs)));
    ASSERT_TRUE(ConnectOneKey(s));

    // The account logged in on another device: the tunnel stops and the notice says so.
    push.PushText(devserver::PushKickFrame("offline"));
    ASSERT_TRUE(s.WaitWindow(kOffline200));
    s.Shot(kOffline200, "kicked-elsewhere");
    EXPECT_TRUE(s.WaitText(kMain, "name_main_one_key_IP_btn", "一键换IP"));
    EXPECT_TRUE(e2e::Session::WaitUntil([&] { return NoTunnel(s); }));
    ASSERT_TRUE(s.Click(kOffline200, "btn_close"));
    ASSERT_TRUE(s.WaitWindowHidden(kOffline200));

    // The password was changed elsewhere: the notice asks for a new log-in.
    push.PushText(devserver::PushKickFrame("change_password"));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    s.Shot(kOffline, "kicked-password-changed");
    EXPECT_EQ(s.Find(kOffline, "maintipText").text, "您当前密码已经被修改,请重新登录");

    // Its close restarts the client for the new log-in: this one ends, a new one shows the
    // login dialog.
    ASSERT_TRUE(s.Click(kOffline, "btn_close"));
    EXPECT_EQ(s.WaitClientExit(), 255);  // a restart ends with -1
    ASSERT_TRUE(e2e::WaitLoginReady(s));
    s.Shot(kLogin, "login-after-password-kick");
    ASSERT_TRUE(s.Click(kLogin, "btn_close"));
    s.ExpectNothingLeft({kDemoPassword});
}

}  // namespace
