// The first start, as a new user walks it: log in with the demo account (password
// remembered), the main window opens; a province, a city and a node chosen in the information
// window; connect, the public address and its location shown; the tunnel dropped under the
// client (the off-line window), a try refused, and connected again; the connection broken; a plan's
// QR code in the member centre; connected once more and the program left through its menu: the
// prompt stops the connection, the next exit ends the program; nothing left behind. Its screenshots
// are the ones scripts/run and scripts/screenshots show.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "devserver/probe_responder.h"
#include "devserver/update_host.h"
#include "e2e/road_steps.h"
#include "e2e/support/session.h"
#include "support/update_host_fixture.h"

namespace {

using namespace e2e::layouts;
using e2e::ReadBytes;

// The client's time runs 20 times faster: the connection monitor notices a dropped tunnel
// within seconds.
constexpr double kTimeScale = 0.05;

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class FirstStart : public ::testing::Test {
protected:
    static e2e::SessionOptions Options() {
        e2e::SessionOptions options;
        options.timeScale = kTimeScale;
        return options;
    }

    // The main window shows the connected state with the public address.
    void ExpectConnected() {
        ASSERT_TRUE(s.WaitShown(kMain, "name_main_break_btn"));
        ASSERT_TRUE(s.WaitControl(kMain, "starting_infor_ip", [](const e2e::Control& c) {
            return StartsWith(c.text, "IP：") && c.text.find("203.0.113.77") != std::string::npos;
        }));
        EXPECT_TRUE(StartsWith(s.Find(kMain, "starting_infor").text, "归属地："));
        EXPECT_NE(s.Find(kMain, "starting_infor").text.find("深圳"), std::string::npos);
        EXPECT_FALSE(s.Find(kMain, "name_main_one_key_IP_btn").shown);
        const auto tunnels = s.LiveTunnels();
        ASSERT_TRUE(tunnels.has_value());
        ASSERT_EQ(tunnels->size(), 1u);
        EXPECT_NE(tunnels->front().find("\tconnected\t"), std::string::npos) << tunnels->front();
    }

    // The one-key button connects (with a slow dial, so the connecting state shows).
    void Connect(const std::string& connectingShot) {
        ASSERT_TRUE(s.SimCtl({"ras", "delay", "40000"}));
        ASSERT_TRUE(s.ClickUntil(kMain, "name_main_one_key_IP_btn", [&] {
            const e2e::Control button = s.Find(kMain, "name_main_one_key_IP_btn");
            return button.text == "连接中..." && !button.enabled;
        }));
        if (!connectingShot.empty())
            s.Shot(kMain, connectingShot);
        ASSERT_NO_FATAL_FAILURE(ExpectConnected());
    }

    // The update service lists the program the folder holds: nothing new to install.
    void SetUp() override {
        s.WriteServiceIni([&](ServiceSettings& settings) {
            settings.updateHost = update.settings().updateHost;
            settings.updateFallbackHost = update.settings().updateFallbackHost;
            settings.updateCaFile = update.settings().updateCaFile;
        });
        const std::string md5 = MD5(ReadBytes(s.ProgramPath())).toString();
        update.host().Put(
            "/autoupdate.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update>\n  <url>" +
                e2e::LoopbackUrlForClient(update.Url(devserver::kSiteUpdate, "/files/")) +
                "</url>\n  <file md5=\"" + md5 + "\" path=\"" + e2e::ProgramName() +
                "\"/>\n</update>\n");
    }

    e2e::Session s{Options()};
    testsupport::UpdateHostFixture update;
};

TEST_F(FirstStart, LogInConnectDropReconnectBreakAndExit) {
    ASSERT_TRUE(s.Ready());
    // The demo nodes' probes answer where their addresses are free (a test running beside this
    // one may hold one): the node list shows measured latencies.
    std::vector<std::string> unbound;
    const auto probes = devserver::StartProbeResponders(s.Server().State().Data(), &unbound);
    ASSERT_TRUE(s.StartClient());

    // --- log in, password remembered ---
    ASSERT_TRUE(s.WaitWindow(kLogin));
    // The update check covers the form until it is over.
    ASSERT_TRUE(s.WaitControl(kLogin, "update_detection",
                              [](const e2e::Control& c) { return c.exists && !c.shown; }));
    EXPECT_EQ(s.Find(kLogin, "txt_login_infro").text, "状态:更新检查完毕,请登录");
    ASSERT_TRUE(s.Type(kLogin, "cbx_account", "demo"));
    ASSERT_TRUE(s.Type(kLogin, "login_password", e2e::kDemoPassword));
    EXPECT_EQ(s.Find(kLogin, "login_password").text, "********");
    ASSERT_FALSE(s.Find(kLogin, "login_ck_pass").checked);
    ASSERT_TRUE(s.ClickUntil(kLogin, "login_ck_pass",
                             [&] { return s.Find(kLogin, "login_ck_pass").checked; }));
    s.Shot(kLogin, "login-dialog");
    ASSERT_TRUE(
        s.ClickUntil(kLogin, "btn_login", [&] { return s.ShownWindow(kMain).has_value(); }));

    // --- the main window, not connected ---
    EXPECT_FALSE(s.ShownWindow(kLogin));
    ASSERT_TRUE(s.WaitText(kMain, "btn_username", "demo"));
    EXPECT_EQ(s.Find(kMain, "name_main_one_key_IP_btn").text, "一键换IP");
    EXPECT_TRUE(StartsWith(s.Find(kMain, "starting_infor_ip").text, "IP："));
    EXPECT_EQ(s.IniValue("config.dat", "LOGIN", "NAME"), "demo");

    // --- the information window: province, city, node ---
    if (!s.ShownWindow(kInfor)) {
        ASSERT_TRUE(
            s.ClickUntil(kMain, "radio2_2", [&] { return s.ShownWindow(kInfor).has_value(); }));
    }
    ASSERT_TRUE(s.WaitWindow(kInfor));
    ASSERT_TRUE(s.WaitControl(kInfor, "list_advance",
                              [](const e2e::Control& c) { return c.exists && c.text.empty(); }));
    ASSERT_TRUE(s.WaitShown(kInfor, "list_advance#0"));
    // Every row of the page measured before the shot (its latency no longer "--").
    for (int row = 0; row < 8; ++row) {
        EXPECT_TRUE(s.WaitControl(
            kInfor, "list_advance#" + std::to_string(row) + "/node_time",
            [](const e2e::Control& c) { return c.exists && !c.text.empty() && c.text != "--"; }))
            << "row " << row;
    }
    s.Shot(kMain, "main-not-connected");
    s.Shot(kInfor, "information-window");

    ASSERT_TRUE(s.PickFromDropDown(kInfor, "cbx_account_sheng", 1));
    EXPECT_EQ(s.Find(kInfor, "cbx_account_sheng").text, "广东");
    ASSERT_TRUE(s.PickFromDropDown(kInfor, "cbx_account_shi", 0));
    const std::string city = s.Find(kInfor, "cbx_account_shi").text;
    EXPECT_FALSE(city.empty());
    // Every node listed now is of that city.
    ASSERT_TRUE(s.WaitControl(kInfor, "list_advance#0/node_name", [&](const e2e::Control& c) {
        return c.shown && StartsWith(c.text, city);
    }));
    ASSERT_TRUE(s.ClickRow(kInfor, "list_advance", 1));
    ASSERT_TRUE(
        s.WaitUntil([&] { return s.Command("find XML_INFOR list_advance")["selected"] == 1; }));
    const std::string node = s.Find(kInfor, "list_advance#1/node_name").text;
    EXPECT_TRUE(StartsWith(node, city)) << node;

    // --- connect: the public address and where it is ---
    ASSERT_NO_FATAL_FAILURE(Connect("main-connecting"));
    s.Shot(kMain, "main-connected");
    EXPECT_FALSE(s.ShownWindow(kInfor)) << "the information window closes once connected";

    // --- the tunnel drops under the client: the off-line window, then connected again ---
    ASSERT_TRUE(s.SimCtl({"ras", "drop", "BRIMLAIKE"}));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    EXPECT_EQ(s.Find(kOffline, "maintipText").text, "检测到代理断开，请更换模式重新连接 谢谢!");
    ASSERT_TRUE(s.WaitText(kMain, "name_main_one_key_IP_btn", "一键换IP"));
    EXPECT_TRUE(s.Find(kMain, "name_main_one_key_IP_btn").shown);
    s.Shot(kOffline, "offline-window");
    ASSERT_TRUE(s.ClickUntil(kOffline, "btn_close", [&] { return !s.ShownWindow(kOffline); }));
    // The first try is refused by the server: the failure shows with its code; the next one
    // connects. The click's effect is the connecting button: a dial may take longer than a user
    // waits before clicking again, and a second click would start a second connect.
    ASSERT_TRUE(s.SimCtl({"ras", "fail-next", "691"}));
    ASSERT_TRUE(s.ClickUntil(kMain, "name_main_one_key_IP_btn", [&] {
        const e2e::Control button = s.Find(kMain, "name_main_one_key_IP_btn");
        return (button.text == "连接中..." && !button.enabled) ||
               s.ShownWindow(kOffline).has_value();
    }));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    ASSERT_TRUE(s.WaitText(kOffline, "maintipText", "错误码: 691 请选择其他模式尝试"));
    ASSERT_TRUE(s.WaitControl(kMain, "name_main_one_key_IP_btn", [](const e2e::Control& c) {
        return c.shown && c.enabled && c.text == "一键换IP";
    }));
    s.Shot(kMain, "main-failed");
    ASSERT_TRUE(s.ClickUntil(kOffline, "btn_close", [&] { return !s.ShownWindow(kOffline); }));
    ASSERT_NO_FATAL_FAILURE(Connect(""));

    // --- break: the tunnel goes, the main window is idle again ---
    ASSERT_TRUE(s.ClickUntil(kMain, "name_main_break_btn",
                             [&] { return !s.Find(kMain, "name_main_break_btn").shown; }));
    ASSERT_TRUE(s.WaitControl(kMain, "name_main_one_key_IP_btn", [](const e2e::Control& c) {
        return c.shown && c.enabled && c.text == "一键换IP";
    }));
    EXPECT_FALSE(s.Find(kMain, "name_main_break_btn").shown);
    ASSERT_TRUE(s.WaitUntil([&] { return s.LiveTunnels() == std::vector<std::string>(); }));
    EXPECT_FALSE(s.ShownWindow(kOffline)) << "a break the user asked for is no drop";

    // --- the member centre from the account menu: a plan's order shown as a QR code ---
    ASSERT_TRUE(s.ClickUntil(kMain, "btn_username",
                             [&] { return s.ShownWindow(kAccountMenu).has_value(); }));
    ASSERT_TRUE(s.ClickUntil(kAccountMenu, "btn_xufei",
                             [&] { return s.ShownWindow(kMember).has_value(); }));
    ASSERT_TRUE(s.WaitText(kMember, "year_title", "月卡"));
    ASSERT_TRUE(
        s.ClickUntil(kMember, "radio3_2", [&] { return s.Find(kMember, "radio3_2").checked; }));
    ASSERT_TRUE(
        s.ClickUntil(kMember, "now_payment", [&] { return s.Find(kMember, "pay_infor").shown; }));
    EXPECT_EQ(s.Find(kMember, "product_name1").text, "月卡");
    EXPECT_FALSE(s.Find(kMember, "orderId_name1").text.empty());
    s.Shot(kMember, "member-centre-qr-code");
    ASSERT_TRUE(
        s.ClickUntil(kMember, "MemberCenterClose", [&] { return !s.ShownWindow(kMember); }));

    // --- connected once more, then the exit through the menu asks first ---
    ASSERT_NO_FATAL_FAILURE(Connect(""));
    ASSERT_TRUE(s.ClickUntil(kMain, "name_menu_btn",
                             [&] { return s.ShownWindow(e2e::kMenuWindow).has_value(); }));
    ASSERT_TRUE(s.ClickMenuItem("退出程序"));
    ASSERT_TRUE(s.WaitWindow(kExitPrompt));
    ASSERT_TRUE(s.WaitShown(kExitPrompt, "maintipText"));
    s.Shot(kExitPrompt, "exit-prompt");
    // Yes stops the connection first; the program stays.
    ASSERT_TRUE(
        s.ClickUntil(kExitPrompt, "btn_close", [&] { return !s.ShownWindow(kExitPrompt); }));
    ASSERT_TRUE(s.WaitControl(kMain, "name_main_one_key_IP_btn", [](const e2e::Control& c) {
        return c.shown && c.enabled && c.text == "一键换IP";
    }));
    ASSERT_TRUE(s.WaitUntil([&] { return s.LiveTunnels() == std::vector<std::string>(); }));
    // Not connected, the exit asks nothing.
    ASSERT_TRUE(s.ClickUntil(kMain, "name_menu_btn",
                             [&] { return s.ShownWindow(e2e::kMenuWindow).has_value(); }));
    ASSERT_TRUE(s.ClickMenuItem("退出程序"));
    ASSERT_EQ(s.WaitClientExit(), 0);

    // The saved account remembers the password, and the password is nowhere in clear.
    EXPECT_EQ(s.IniValue("config.dat", "LOGIN", "NAME"), "demo");
    EXPECT_TRUE(s.ProgramFileExists("user.ini"));
    s.ExpectNothingLeft({e2e::kDemoPassword});
}

}  // namespace
