// Real clicks (XTest, through xdotool) on an X display, with the pointer going
// from one top-level window to another between them.
#include "sdl_fixture.h"
#include "window_support/xvfb_display.h"

#include <chrono>
#include <cstdio>

#include "kit/sui_driver_channel.h"
#include "support/temp_dir.h"

namespace {

using namespace SOUI;

const char kDialogLayout[] = R"(<SOUI name="clickdlg" title="dialog" size="160,90">
  <root colorBkgnd="#FFFFFF">
    <imgbtn name="btn_yes" pos="20,20" size="120,50" colorBkgnd="#385E8B">yes</imgbtn>
  </root></SOUI>)";

class RealClickTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        if (sdl_test::RunCommand("command -v xdotool").empty())
            GTEST_SKIP() << "no xdotool";
        sdl_test::SdlTest::SetUp();
        res.Add(L"LAYOUT", L"clickdlg", kDialogLayout);
    }
    std::string Driver() const override { return "x11"; }

    // Screen point of a control's centre.
    CPoint ScreenCentre(const SHostWnd& host, const wchar_t* name) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(Window(host), &wx, &wy);
        SWindow* w = const_cast<SHostWnd&>(host).FindChildByName(name);
        EXPECT_NE(w, nullptr);
        const CRect rc = w ? w->GetWindowRect() : CRect();
        const CPoint c = rc.CenterPoint();
        return CPoint(wx + c.x, wy + c.y);
    }

    // Pumps until the host has n commands (real time: the X server and the
    // tool run beside the test).
    bool WaitCommands(const sdl_test::RecordingHost& host, size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (host.commands.size() < n) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pump();
            SDL_Delay(5);
        }
        return true;
    }

    testsupport::TempDir tmp;
};

TEST_F(RealClickTest, EveryClickCountsWhenThePointerGoesBetweenWindows) {
    auto a = Open(L"LAYOUT:golden", 40, 40);
    auto b = Open(L"LAYOUT:golden", 400, 300);
    Pump();
    for (int i = 0; i < 10; ++i) {
        for (auto* host : {a.get(), b.get()}) {
            const CPoint pt = ScreenCentre(*host, L"btn_ok");
            const size_t before = host->commands.size();
            sdl_test::RunCommand("xdotool mousemove " + std::to_string(pt.x) + " " +
                                 std::to_string(pt.y) + " click 1");
            EXPECT_TRUE(WaitCommands(*host, before + 1)) << "round " << i;
        }
    }
}

// The driver channel tells a window is shown only once the display shows it: a
// click sent at once to what it reports lands on that window, not on the one below.
TEST_F(RealClickTest, AWindowReportedShownTakesTheClickAtOnce) {
    auto main = Open(L"LAYOUT:golden", 40, 40);
    SUiDriverChannel channel(*app, backend.get(), tmp.file("s.sock"));
    for (int i = 0; i < 3; ++i) {
        auto dialog = std::make_unique<sdl_test::RecordingHost>(L"LAYOUT:clickdlg");
        ASSERT_NE(dialog->Create(0, 60 + i * 10, 50), 0u);
        dialog->ShowWindow(SW_SHOW);  // no pumping: the reply comes first
        const std::string reply = channel.Execute("find clickdlg btn_yes");
        int l = 0, t = 0, r = 0, b = 0;
        const size_t at = reply.find("\"rect\":[");
        ASSERT_NE(at, std::string::npos) << reply;
        ASSERT_EQ(std::sscanf(reply.c_str() + at, "\"rect\":[%d,%d,%d,%d]", &l, &t, &r, &b), 4);
        sdl_test::RunCommand("xdotool mousemove " + std::to_string((l + r) / 2) + " " +
                             std::to_string((t + b) / 2) + " click 1");
        EXPECT_TRUE(WaitCommands(*dialog, 1)) << "round " << i;
        EXPECT_TRUE(main->commands.empty()) << "round " << i;
        dialog->DestroyWindow();
        Pump();
    }
}

// A window of the program shown while a menu is open: without activation (a notice that pops
// up) it leaves the menu open, though without a window manager the display gives the window it
// maps the focus for a moment; a real click then picks the item. (Whether a window shown and
// activated closes the menu depends on when the display hands the focus back, so it is not
// checked here.)
TEST_F(RealClickTest, AWindowShownInactiveWhileAMenuIsOpenLeavesTheMenuOpen) {
    auto main = Open(L"LAYOUT:golden", 40, 40);
    res.Add(L"SMENU", L"real_menu",
            R"(<menu><item id="3">显示主界面</item><sep/><item id="1">退出</item></menu>)");
    SMenu menu;
    ASSERT_TRUE(menu.LoadMenu(L"SMENU:real_menu"));
    using Clock = std::chrono::steady_clock;
    enum class Step { kMenuFocused, kShown, kClicked, kEscaped };
    const struct {
        int show;
        UINT chosen;
        Step last;
    } cases[] = {{SW_SHOWNA, 1u, Step::kClicked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        auto other = std::make_unique<sdl_test::RecordingHost>(L"LAYOUT:clickdlg");
        ASSERT_NE(other->Create(0, 700, 500), 0u);
        sdl_test::RunCommand("xdotool mousemove 100 100");
        // The menu with the focus, the other window shown, time for the focus to go there
        // (and back), then the click on "退出" where the menu is to stay open; a menu still
        // open long after that is closed with Escape (which the steps record).
        Step step = Step::kMenuFocused;
        Clock::time_point since = Clock::now();
        const UINT_PTR timer = app->GetMsgLoop().SetKitTimer(main->GetHostHwnd(), 20, [&] {
            const HWND open = backend->GetOpenMenu();
            SHostWnd* popup = open ? app->GetHost(open) : nullptr;
            if (!popup || !backend->GetSdlWindow(open))
                return;
            const auto waited = Clock::now() - since;
            if (step == Step::kMenuFocused && SDL_GetKeyboardFocus() == Window(*popup)) {
                other->ShowWindow(c.show);
                step = Step::kShown;
                since = Clock::now();
            } else if (step == Step::kShown && c.chosen != 0 && waited > std::chrono::seconds(1)) {
                int wx = 0, wy = 0;
                SDL_GetWindowPosition(Window(*popup), &wx, &wy);
                const CPoint exit = popup->FindChildByID(1)->GetWindowRect().CenterPoint();
                sdl_test::RunCommand("xdotool mousemove " + std::to_string(wx + exit.x) + " " +
                                     std::to_string(wy + exit.y) + " click 1");
                step = Step::kClicked;
                since = Clock::now();
            } else if (waited > std::chrono::seconds(10)) {
                Key(*popup, SDLK_ESCAPE);
                step = Step::kEscaped;
            }
        });
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, main->GetHostHwnd()), c.chosen);
        EXPECT_EQ(step, c.last);
        Pump();
        EXPECT_TRUE(other->IsWindowVisible());
        EXPECT_TRUE(main->commands.empty());
        EXPECT_TRUE(other->commands.empty());
        app->GetMsgLoop().KillKitTimer(main->GetHostHwnd(), timer);
        other->DestroyWindow();
        Pump();
    }
}

}  // namespace
