// The client on small screens, as a person meets it on a laptop or an old monitor: every
// window lies on the screen (the X server's whole screen is the work area, there is no
// desktop). The road walks the windows: the login dialog; the main window with the information
// window beside it and its four pages and province drop-down; the information window back
// after it was hidden and after a drop, with the off-line window; the account menu; the member
// centre's pages and QR code, wider than an 800 px screen and then keeping its close button in
// view; the exit prompt. The windows the program opens by itself leave the main window's
// title bar, connect button and menu button uncovered where the screen has room. Where one
// window lies over a control of another, it is closed first, as a person does. With
// E2E_SCREENSHOTS set, the whole screen is saved at each step.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "e2e/road_steps.h"
#include "e2e/support/session.h"

namespace {

using namespace e2e::layouts;

struct ScreenSize {
    const char* size;
    int width;
    int height;
};

class SmallScreen : public ::testing::TestWithParam<ScreenSize> {
protected:
    static e2e::SessionOptions Options() {
        e2e::SessionOptions options;
        options.screen = GetParam().size;
        options.timeScale = 0.05;
        return options;
    }

    void Shot(const std::string& step) { s.ScreenShot(std::string(GetParam().size) + "-" + step); }

    // The shown window lies whole on the screen.
    void ExpectWhole(const std::string& layout) {
        const auto w = s.ShownWindow(layout);
        ASSERT_TRUE(w.has_value()) << layout;
        const e2e::Rect& r = w->rect;
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= GetParam().width &&
                    r.bottom <= GetParam().height)
            << layout << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom
            << " on " << GetParam().size;
    }

    static bool Inside(const e2e::Rect& outer, int x, int y) {
        return x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
    }

    // The main window's title bar buttons, menu button and shown connect buttons lie under no
    // other shown window of the program, but for the user button and the connect buttons under
    // the information window on a screen too narrow for the two side by side (it then lies
    // over the main window's left part).
    void ExpectMainControlsUncovered() {
        ASSERT_TRUE(s.Find(e2e::kMainLayout, "name_menu_btn").shown);
        const e2e::Rect main = s.ShownWindow(e2e::kMainLayout)->rect;
        const bool pairFits = main.Width() + 580 - 10 <= GetParam().width;
        const std::pair<const char*, bool> controls[] = {// under a narrow screen's infor
                                                         {"name_menu_btn", false},
                                                         {"btn_min", false},
                                                         {"btn_close", false},
                                                         {"btn_username", true},
                                                         {"name_main_one_key_IP_btn", true},
                                                         {"name_main_break_btn", true},
                                                         {"name_main_change_IP_btn", true}};
        for (const auto& [name, underInfor] : controls) {
            const e2e::Control c = s.Find(e2e::kMainLayout, name);
            if (!c.shown)
                continue;
            const e2e::Rect& b = c.rect;
            for (const e2e::WindowInfo& w : s.Windows()) {
                if (!w.shown || w.layout.find(e2e::kMainLayout) != std::string::npos ||
                    (underInfor && !pairFits && w.layout.find(kInfor) != std::string::npos))
                    continue;
                const e2e::Rect& r = w.rect;
                EXPECT_FALSE(r.left < b.right && b.left < r.right && r.top < b.bottom &&
                             b.top < r.bottom)
                    << w.layout << " at " << r.left << "," << r.top << "," << r.right << ","
                    << r.bottom << " covers " << name << " at " << b.left << "," << b.top << " on "
                    << GetParam().size;
            }
        }
    }

    // The notice and the information window closed where they lie over the control.
    void Uncover(const std::string& layout, const std::string& name) {
        const e2e::Control c = s.Find(layout, name);
        const std::pair<const char*, const char*> over[] = {{kNotice, "btn_close"},
                                                            {kInfor, "btn_close_infor"}};
        for (const auto& [window, close] : over) {
            const auto shown = s.ShownWindow(window);
            if (window != layout && shown &&
                Inside(shown->rect, c.rect.CenterX(), c.rect.CenterY())) {
                ASSERT_TRUE(s.ClickUntil(window, close, [&, window = window] {
                    return !s.ShownWindow(window);
                })) << window;
            }
        }
    }

    // An item of the main window's menu.
    void MainMenu(const std::string& item) {
        ASSERT_NO_FATAL_FAILURE(Uncover(e2e::kMainLayout, "name_menu_btn"));
        ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "name_menu_btn",
                                 [&] { return s.ShownWindow(e2e::kMenuWindow).has_value(); }));
        ASSERT_TRUE(s.ClickMenuItem(item));
    }

    // An entry of the account menu, opening the member centre on its page.
    void MemberPage(const std::string& entry, const std::string& step) {
        ASSERT_NO_FATAL_FAILURE(Uncover(e2e::kMainLayout, "btn_username"));
        ASSERT_TRUE(e2e::OpenAccountMenu(s));
        ExpectWhole(kAccountMenu);
        ASSERT_TRUE(
            s.ClickUntil(kAccountMenu, entry, [&] { return s.ShownWindow(kMember).has_value(); }));
        ASSERT_NO_FATAL_FAILURE(ExpectMemberOnScreen());
        Shot(step);
    }

    // The member centre whole, or (wider than the screen) its top and close button in view.
    void ExpectMemberOnScreen() {
        const auto member = s.ShownWindow(kMember);
        ASSERT_TRUE(member.has_value());
        if (member->rect.Width() <= GetParam().width) {
            ExpectWhole(kMember);
        } else {
            EXPECT_EQ(member->rect.right, GetParam().width);
            EXPECT_GE(member->rect.top, 0);
        }
        const e2e::Control close = s.Find(kMember, "MemberCenterClose");
        EXPECT_TRUE(close.rect.left >= 0 && close.rect.right <= GetParam().width &&
                    close.rect.top >= 0);
    }

    void CloseMember() {
        ASSERT_TRUE(
            s.ClickUntil(kMember, "MemberCenterClose", [&] { return !s.ShownWindow(kMember); }));
    }

    void Connect() {
        ASSERT_NO_FATAL_FAILURE(Uncover(e2e::kMainLayout, "name_main_one_key_IP_btn"));
        ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "name_main_one_key_IP_btn", [&] {
            return s.Find(e2e::kMainLayout, "name_main_break_btn").shown ||
                   !s.Find(e2e::kMainLayout, "name_main_one_key_IP_btn").enabled;
        }));
        ASSERT_TRUE(s.WaitShown(e2e::kMainLayout, "name_main_break_btn"));
    }

    e2e::Session s{Options()};
};

TEST_P(SmallScreen, EveryWindowLiesOnTheScreen) {
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(e2e::WaitLoginReady(s));
    ExpectWhole(e2e::kLoginLayout);
    Shot("login");
    ASSERT_TRUE(e2e::LogInAsDemo(s));

    // The main window with the information window beside it: both whole, side by side with
    // their 10 px overlap where the screen has room for the two; else the information window
    // over the main window's upper left part, the bottom bar with the menu button clear.
    ASSERT_TRUE(s.WaitWindow(kInfor));
    ASSERT_TRUE(s.WaitShown(kInfor, "list_advance#0"));
    ExpectWhole(e2e::kMainLayout);
    ExpectWhole(kInfor);
    const e2e::Rect main = s.ShownWindow(e2e::kMainLayout)->rect;
    const e2e::Rect infor = s.ShownWindow(kInfor)->rect;
    if (main.Width() + infor.Width() - 10 <= GetParam().width) {
        EXPECT_EQ(infor.top, main.top);
        EXPECT_TRUE(infor.left == main.right - 10 || infor.right == main.left + 10)
            << infor.left << " beside " << main.left << ".." << main.right;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMainControlsUncovered());
    // The main window's close button stays out from under the information window.
    const e2e::Control close = s.Find(e2e::kMainLayout, "btn_close");
    EXPECT_FALSE(Inside(infor, close.rect.CenterX(), close.rect.CenterY()));
    Shot("main-and-information");

    // The province drop-down: as tall as its rows, framed.
    const e2e::Control province = s.Find(kInfor, "cbx_account_sheng");
    ASSERT_TRUE(
        s.ClickAt(province.rect.right - province.rect.Height() / 2, province.rect.CenterY()));
    ASSERT_TRUE(s.WaitShown(kInfor, "cbx_account_sheng#0"));
    Shot("province-drop-down");
    ASSERT_TRUE(s.PickFromDropDown(kInfor, "cbx_account_sheng", 1));

    // The information window's other pages, from the settings button and the menu.
    ASSERT_NO_FATAL_FAILURE(Uncover(e2e::kMainLayout, "name_AccountCenter_btn"));
    ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "name_AccountCenter_btn",
                             [&] { return s.Find(kInfor, "save_set_btn").shown; }));
    ExpectWhole(kInfor);
    Shot("information-settings");
    ASSERT_NO_FATAL_FAILURE(MainMenu("代理日志"));
    ASSERT_TRUE(s.WaitShown(kInfor, "btn_copy_log"));
    ExpectWhole(kInfor);
    Shot("information-log");
    ASSERT_NO_FATAL_FAILURE(MainMenu("服务开启"));
    ASSERT_TRUE(s.WaitShown(kInfor, "btn_vpn_fix"));
    ExpectWhole(kInfor);
    Shot("information-services");

    // Hidden by the mixed mode and back with the list mode: whole again.
    ASSERT_NO_FATAL_FAILURE(Uncover(e2e::kMainLayout, "radio2_1"));
    if (s.ShownWindow(kInfor)) {
        ASSERT_TRUE(
            s.ClickUntil(e2e::kMainLayout, "radio2_1", [&] { return !s.ShownWindow(kInfor); }));
    }
    ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "radio2_2",
                             [&] { return s.ShownWindow(kInfor).has_value(); }));
    ExpectWhole(kInfor);
    ExpectWhole(e2e::kMainLayout);
    ASSERT_NO_FATAL_FAILURE(ExpectMainControlsUncovered());

    // Connected, the information window goes; the tunnel drops: it comes back, whole, with the
    // off-line window.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(s.WaitUntil([&] { return !s.ShownWindow(kInfor); }));
    Shot("connected");
    ASSERT_TRUE(s.SimCtl({"ras", "drop", "BRIMLAIKE"}));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    ASSERT_TRUE(s.WaitWindow(kInfor));
    ExpectWhole(kOffline);
    ExpectWhole(kInfor);
    ExpectWhole(e2e::kMainLayout);
    ASSERT_NO_FATAL_FAILURE(ExpectMainControlsUncovered());
    Shot("dropped");
    ASSERT_TRUE(s.ClickUntil(kOffline, "btn_close", [&] { return !s.ShownWindow(kOffline); }));

    // The account menu and the member centre's pages.
    ASSERT_NO_FATAL_FAILURE(MemberPage("btn_xufei", "member-plans"));
    ASSERT_TRUE(s.WaitText(kMember, "year_title", "月卡"));
    ASSERT_TRUE(
        s.ClickUntil(kMember, "radio3_2", [&] { return s.Find(kMember, "radio3_2").checked; }));
    ASSERT_TRUE(
        s.ClickUntil(kMember, "now_payment", [&] { return s.Find(kMember, "pay_infor").shown; }));
    ASSERT_NO_FATAL_FAILURE(ExpectMemberOnScreen());
    Shot("member-qr-code");
    ASSERT_NO_FATAL_FAILURE(CloseMember());
    ASSERT_NO_FATAL_FAILURE(MemberPage("bind_phone_btn", "member-phone"));
    ASSERT_NO_FATAL_FAILURE(CloseMember());
    ASSERT_NO_FATAL_FAILURE(MemberPage("change_password_btn", "member-password"));
    ASSERT_NO_FATAL_FAILURE(CloseMember());
    ASSERT_NO_FATAL_FAILURE(MemberPage("pay_rexode_btn", "member-records"));
    ASSERT_NO_FATAL_FAILURE(CloseMember());

    // Connected again, the exit asks first; yes stops the connection, then the program ends.
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(MainMenu("退出程序"));
    ASSERT_TRUE(s.WaitWindow(kExitPrompt));
    ExpectWhole(kExitPrompt);
    Shot("exit-prompt");
    ASSERT_TRUE(
        s.ClickUntil(kExitPrompt, "btn_close", [&] { return !s.ShownWindow(kExitPrompt); }));
    ASSERT_TRUE(s.WaitControl(e2e::kMainLayout, "name_main_one_key_IP_btn",
                              [](const e2e::Control& c) { return c.shown && c.enabled; }));
    ASSERT_NO_FATAL_FAILURE(MainMenu("退出程序"));
    EXPECT_EQ(e2e::ClientExitCode(s, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen,
                         ::testing::Values(ScreenSize{"1280x800", 1280, 800},
                                           ScreenSize{"1024x768", 1024, 768},
                                           ScreenSize{"800x600", 800, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return "Screen" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
