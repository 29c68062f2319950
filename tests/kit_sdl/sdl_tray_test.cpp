// Tray icons on an X11 desktop: docked by the tray manager, clicked there; on another display
// there is no tray to show them, and without one (offscreen) they are only recorded.
#include "sdl_fixture.h"
#ifndef _WIN32
#include "window_support/xvfb_display.h"
#endif  // _WIN32

namespace {

using namespace SOUI;

const char kTrayLayout[] = R"(<SOUI name="main" size="120,80"><root colorBkgnd="#FFFFFF">
  <shellnotifyicon id="111" tip="棱枫代理" ico="PNG:icon"/>
</root></SOUI>)";

#ifndef _WIN32  // X11's tray and SDL's Linux drivers: not on Windows
class TrayX11Test : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        sdl_test::SdlTest::SetUp();
        if (IsSkipped())
            return;
        app->RegisterObjFactory(TplSObjectFactory<SShellNotifyIcon>());
        res.Add(L"LAYOUT", L"traymain", kTrayLayout);
    }
    std::string Driver() const override { return "x11"; }

    // Opens the window and adds its icon, as the program does.
    std::unique_ptr<sdl_test::RecordingHost> OpenWithIcon() {
        auto host = Open(L"LAYOUT:traymain", 60, 60);
        auto* icon = host->FindChildByID2<SShellNotifyIcon>(111);
        EXPECT_NE(icon, nullptr);
        if (icon) {
            EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
        }
        Pump();
        return host;
    }
};

TEST_F(TrayX11Test, WithoutATrayManagerTheCallerCanTell) {
    EXPECT_FALSE(app->GetTray().IsAvailable());
    auto host = OpenWithIcon();
    EXPECT_TRUE(app->GetTray().HasIcon(host->GetHostHwnd(), 111));
    EXPECT_FALSE(backend->IsTrayIconDocked(host->GetHostHwnd(), 111));
}

TEST_F(TrayX11Test, IconIsDockedAndItsClicksReachTheWindow) {
    sdl_test::FakeTrayManager manager;
    ASSERT_TRUE(manager.IsRunning());
    EXPECT_TRUE(app->GetTray().IsAvailable());
    auto host = OpenWithIcon();
    const HWND hwnd = host->GetHostHwnd();
    SDL_Window* iconWindow = backend->GetTrayIconWindow(hwnd, 111);
    ASSERT_NE(iconWindow, nullptr);
    EXPECT_TRUE(backend->IsTrayIconDocked(hwnd, 111));
    const unsigned long xwin = manager.WaitDockRequest(5000);
    EXPECT_EQ(xwin, sdl_test::X11WindowOf(iconWindow));
    EXPECT_TRUE(manager.HasXembedInfo(xwin));
    // A left click on the icon minimises the window, the next restores it.
    auto click = [&](Uint8 button) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(iconWindow);
        e.button.button = button;
        e.button.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        Pump();
    };
    ASSERT_FALSE(host->IsIconic());
    click(SDL_BUTTON_LEFT);
    EXPECT_TRUE(host->IsIconic());
    click(SDL_BUTTON_LEFT);
    EXPECT_FALSE(host->IsIconic());
    EXPECT_TRUE(host->IsWindowVisible());
    // Deleting the icon takes its window away.
    auto* icon = host->FindChildByID2<SShellNotifyIcon>(111);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, icon->GetIconData()));
    EXPECT_EQ(backend->GetTrayIconWindow(hwnd, 111), nullptr);
}

// An icon shows at the loop's next pass over the windows, after their frames; one deleted
// before that never gets a window, and one added again does.
TEST_F(TrayX11Test, AnIconDeletedBeforeItShowedGetsNoWindow) {
    auto host = Open(L"LAYOUT:traymain", 60, 60);
    auto* icon = host->FindChildByID2<SShellNotifyIcon>(111);
    ASSERT_NE(icon, nullptr);
    const HWND hwnd = host->GetHostHwnd();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, icon->GetIconData()));
    Pump();
    EXPECT_EQ(backend->GetTrayIconWindow(hwnd, 111), nullptr);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
    Pump();
    EXPECT_NE(backend->GetTrayIconWindow(hwnd, 111), nullptr);
}

// SDL's "evdev" driver: a display without X11, as a native Wayland session or a console is.
class TrayOtherDisplayTest : public sdl_test::SdlTest {
protected:
    std::string Driver() const override { return "evdev"; }
};

TEST_F(TrayOtherDisplayTest, ReportsNoTrayWhereTheKitShowsNoIcons) {
    ASSERT_TRUE(backend->HasDisplay());
    app->RegisterObjFactory(TplSObjectFactory<SShellNotifyIcon>());
    res.Add(L"LAYOUT", L"traymain", kTrayLayout);
    EXPECT_FALSE(app->GetTray().IsAvailable());
    auto host = Open(L"LAYOUT:traymain");
    auto* icon = host->FindChildByID2<SShellNotifyIcon>(111);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
    EXPECT_EQ(backend->GetTrayIconWindow(host->GetHostHwnd(), 111), nullptr);
    EXPECT_FALSE(app->GetTray().IsAvailable());
    // Left, the application's tray is only recorded again.
    backend->Detach();
    EXPECT_TRUE(app->GetTray().IsAvailable());
}

#endif  // _WIN32
using TrayOffscreenTest = sdl_test::SdlTest;

TEST_F(TrayOffscreenTest, IconsAreRecordedAsShown) {
    EXPECT_FALSE(backend->HasDisplay());
    EXPECT_TRUE(app->GetTray().IsAvailable());
}

}  // namespace
