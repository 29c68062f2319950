// The main window on an X11 desktop (a private Xvfb) with Debian's tray manager: closing hides it
// into a real tray icon, embedded in the manager's panel, and a real click on the icon brings it
// back; once no tray manager runs, closing only minimises.
#include <SDL.h>

#include "kit/sdl/ssdl_backend.h"
#include "kit/stray.h"
#include "main_fixture.h"
#include "window_support/xvfb_display.h"

namespace maintest {
namespace {

class MainTrayX11 : public MainDlgTest {
protected:
    KitSetupOptions::Display KitDisplay() const override {
        return KitSetupOptions::Display::kScreen;
    }
    void SetUp() override {
        const bool display = !sdl_test::PrivateDisplay().empty();
        MainDlgTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!display)
            GTEST_SKIP() << "Xvfb cannot start";
        ASSERT_NE(Kit().Sdl(), nullptr);
        ASSERT_EQ(Kit().Sdl()->GetVideoDriver(), "x11");
        trayer = std::make_unique<sdl_test::TrayerProcess>();
        ASSERT_TRUE(trayer->IsRunning()) << "trayer did not take the system tray";
        LogIn();
        OpenMain();
    }
    void TearDown() override {
        MainDlgTest::TearDown();
        trayer.reset();
    }
    static bool Shown(SDL_Window* window) {
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    }

    std::unique_ptr<sdl_test::TrayerProcess> trayer;
};

TEST_F(MainTrayX11, ClosesIntoARealTrayIconAndAClickOnItBringsItBack) {
    SOUI::SSdlBackend& sdl = *Kit().Sdl();
    const HWND hwnd = Main().GetHostHwnd();
    SDL_Window* window = sdl.GetSdlWindow(hwnd);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(App().GetTray().IsAvailable());
    SDL_Window* icon = sdl.GetTrayIconWindow(hwnd, CMainDlg::kTrayIconId);
    ASSERT_NE(icon, nullptr);
    const unsigned long iconWindow = sdl_test::X11WindowOf(icon);
    ASSERT_NE(iconWindow, 0u);
    // The tray manager embeds the icon in its panel.
    ASSERT_TRUE(PumpUntil([&] { return sdl_test::IsEmbedded(iconWindow); }));

    ASSERT_TRUE(Driver().Click(Main(), L"btn_close"));
    Driver().PumpIdle();
    EXPECT_FALSE(Main().IsWindowVisible());
    EXPECT_FALSE(Shown(window));

    ASSERT_TRUE(sdl_test::ClickX11Window(iconWindow, 4, 4));
    ASSERT_TRUE(PumpUntil([&] { return Main().IsWindowVisible() && !Main().IsIconic(); }));
    EXPECT_TRUE(Shown(window));

    // The tray manager is gone: closing leaves the window minimised on the desktop.
    trayer->Stop();
    EXPECT_FALSE(App().GetTray().IsAvailable());
    ASSERT_TRUE(Driver().Click(Main(), L"btn_close"));
    Driver().PumpIdle();
    EXPECT_TRUE(Main().IsIconic());
    EXPECT_TRUE(Main().IsWindowVisible());
    EXPECT_TRUE(Shown(window));
}

}  // namespace
}  // namespace maintest
