// The client on small screens, as a person meets it on a laptop or an old monitor: every
// window lies on the screen (the X server's whole screen is the work area, there is no
// desktop). The information window beside the main window, and back there after it was hidden
// and after a drop; the province drop-down; the off-line window; the account menu; the member
// centre, which is wider than an 800 px screen and then keeps its close button in view. With
// E2E_SCREENSHOTS set, the whole screen is saved at each step.
#include <gtest/gtest.h>

#include <string>

#include "e2e/road_steps.h"
#include "e2e/support/session.h"

namespace {

constexpr char kInfor[] = "XML_INFOR";
constexpr char kOffline[] = "xml_offline";
constexpr char kAccountMenu[] = "XML_usename_xiala";
constexpr char kMember[] = "XML_MEMBER";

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

    std::string Name(const std::string& step) const {
        return std::string(GetParam().size) + "-" + step;
    }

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

    bool Inside(const e2e::Rect& outer, int x, int y) {
        return x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
    }

    e2e::Session s{Options()};
};

TEST_P(SmallScreen, EveryWindowLiesOnTheScreen) {
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(e2e::WaitLoginReady(s));
    ExpectWhole(e2e::kLoginLayout);
    s.ScreenShot(Name("login"));
    ASSERT_TRUE(e2e::LogInAsDemo(s));

    // The main window with the information window beside it: both whole, side by side with
    // their 10 px overlap where the screen has room for the two.
    ASSERT_TRUE(s.WaitWindow(kInfor));
    ASSERT_TRUE(s.WaitShown(kInfor, "list_advance#0"));
    ExpectWhole(e2e::kMainLayout);
    ExpectWhole(kInfor);
    const e2e::Rect main = s.ShownWindow(e2e::kMainLayout)->rect;
    const e2e::Rect infor = s.ShownWindow(kInfor)->rect;
    EXPECT_EQ(infor.top, main.top);
    if (main.Width() + infor.Width() - 10 <= GetParam().width) {
        EXPECT_TRUE(infor.left == main.right - 10 || infor.right == main.left + 10)
            << infor.left << " beside " << main.left << ".." << main.right;
    }
    // The main window's close button stays out from under the information window.
    const e2e::Control close = s.Find(e2e::kMainLayout, "btn_close");
    EXPECT_FALSE(Inside(infor, close.rect.CenterX(), close.rect.CenterY()));
    s.ScreenShot(Name("main-and-information"));

    // The province drop-down: as tall as its rows, framed.
    const e2e::Control province = s.Find(kInfor, "cbx_account_sheng");
    ASSERT_TRUE(
        s.ClickAt(province.rect.right - province.rect.Height() / 2, province.rect.CenterY()));
    ASSERT_TRUE(s.WaitShown(kInfor, "cbx_account_sheng#0"));
    s.ScreenShot(Name("province-drop-down"));
    ASSERT_TRUE(s.PickFromDropDown(kInfor, "cbx_account_sheng", 1));

    // Hidden by the mixed mode and back with the list mode: whole again.
    ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "radio2_1", [&] { return !s.ShownWindow(kInfor); }));
    ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "radio2_2",
                             [&] { return s.ShownWindow(kInfor).has_value(); }));
    ExpectWhole(kInfor);
    ExpectWhole(e2e::kMainLayout);

    // Connected, the information window goes; the tunnel drops: it comes back, whole, with the
    // off-line window.
    ASSERT_TRUE(s.ClickUntil(e2e::kMainLayout, "name_main_one_key_IP_btn", [&] {
        return s.Find(e2e::kMainLayout, "name_main_break_btn").shown ||
               !s.Find(e2e::kMainLayout, "name_main_one_key_IP_btn").enabled;
    }));
    ASSERT_TRUE(s.WaitShown(e2e::kMainLayout, "name_main_break_btn"));
    ASSERT_TRUE(s.WaitUntil([&] { return !s.ShownWindow(kInfor); }));
    ASSERT_TRUE(s.SimCtl({"ras", "drop", "BRIMLAIKE"}));
    ASSERT_TRUE(s.WaitWindow(kOffline));
    ASSERT_TRUE(s.WaitWindow(kInfor));
    ExpectWhole(kOffline);
    ExpectWhole(kInfor);
    ExpectWhole(e2e::kMainLayout);
    s.ScreenShot(Name("dropped"));
    ASSERT_TRUE(s.ClickUntil(kOffline, "btn_close", [&] { return !s.ShownWindow(kOffline); }));

    // Where the information window lies over the user name, a person closes it first.
    const e2e::Control user = s.Find(e2e::kMainLayout, "btn_username");
    if (const auto shown = s.ShownWindow(kInfor);
        shown && Inside(shown->rect, user.rect.CenterX(), user.rect.CenterY())) {
        ASSERT_TRUE(
            s.ClickUntil(kInfor, "btn_close_infor", [&] { return !s.ShownWindow(kInfor); }));
    }
    ASSERT_TRUE(e2e::OpenAccountMenu(s));
    ExpectWhole(kAccountMenu);
    s.ScreenShot(Name("account-menu"));

    // The member centre: whole, or (wider than the screen) its top and close button in view.
    ASSERT_TRUE(s.ClickUntil(kAccountMenu, "btn_xufei",
                             [&] { return s.ShownWindow(kMember).has_value(); }));
    ASSERT_TRUE(s.WaitText(kMember, "year_title", "月卡"));
    const e2e::Rect member = s.ShownWindow(kMember)->rect;
    if (member.Width() <= GetParam().width) {
        ExpectWhole(kMember);
    } else {
        EXPECT_EQ(member.right, GetParam().width);
        EXPECT_GE(member.top, 0);
    }
    const e2e::Control memberClose = s.Find(kMember, "MemberCenterClose");
    EXPECT_TRUE(memberClose.rect.left >= 0 && memberClose.rect.right <= GetParam().width &&
                memberClose.rect.top >= 0);
    s.ScreenShot(Name("member-centre"));
    ASSERT_TRUE(
        s.ClickUntil(kMember, "MemberCenterClose", [&] { return !s.ShownWindow(kMember); }));

    // Not connected since the drop: the program is left through its menu.
    ASSERT_TRUE(e2e::ExitFromMainMenu(s));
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
