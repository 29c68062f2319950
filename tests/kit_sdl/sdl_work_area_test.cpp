// The screen's work area: the desktop's (_NET_WORKAREA) on X11, else the
// display's bounds; the platform's simulated one offscreen and before the kit
// is set up. On X11 the application's clipboard is the display's too.
#include "kit/sclipboard.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/screen.h"
#include "sdl_fixture.h"
#ifndef _WIN32
#include "window_support/xvfb_display.h"
#endif  // _WIN32

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

TEST(WorkArea, WithoutAnApplicationItIsTheFixedOne) {
    RECT rc{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0));
    EXPECT_EQ(CRect(rc), CRect(0, 0, 1920, 1040));
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfoW(0x1234, 0, &rc, 0));
}

TEST_F(SdlTest, OffscreenTheWorkAreaIsFixed) {
    RECT rc{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0));
    EXPECT_EQ(CRect(rc), CRect(0, 0, 1920, 1040));
}

#ifndef _WIN32  // X11 itself (Xvfb, a desktop's work area): not on Windows
class WorkAreaX11Test : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        sdl_test::SdlTest::SetUp();
    }
    void TearDown() override {
        sdl_test::SetRootWorkArea(0, 0, 0, 0);
        sdl_test::SdlTest::TearDown();
    }
    std::string Driver() const override { return "x11"; }
    CRect WorkArea() {
        RECT rc{};
        EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0));
        return CRect(rc);
    }
};

TEST_F(WorkAreaX11Test, FollowsTheDesktopsWorkAreaAndCentresOnIt) {
    int w = 0, h = 0;
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    w = bounds.w;
    h = bounds.h;
    // No desktop: the display's bounds.
    ASSERT_TRUE(sdl_test::SetRootWorkArea(0, 0, 0, 0));
    backend->Attach(*app);
    EXPECT_EQ(WorkArea(), CRect(0, 0, w, h));
    // A panel of 40 px at the bottom.
    ASSERT_TRUE(sdl_test::SetRootWorkArea(0, 0, w, h - 40));
    auto host = std::make_unique<sdl_test::RecordingHost>(L"LAYOUT:golden");
    ASSERT_NE(host->Create(0), 0u);
    host->CenterWindow();
    EXPECT_EQ(WorkArea(), CRect(0, 0, w, h - 40));
    const CRect rc = host->GetWindowRect();
    EXPECT_EQ(rc.top, (h - 40 - rc.Height()) / 2);
    // The platform's is the display's while the backend is attached; with one screen, every
    // window is on it wherever it lies.
    plat::ScreenRect area;
    ASSERT_EQ(plat::GetWorkArea(&area), 0u);
    EXPECT_EQ(area.bottom, h - 40);
    ASSERT_EQ(plat::GetWorkAreaNear(plat::ScreenRect{w + 500, -300, w + 850, 250}, &area), 0u);
    EXPECT_EQ(area, (plat::ScreenRect{0, 0, w, h - 40}));
    ASSERT_EQ(plat::GetWorkAreaAt(w / 2, h / 2, &area), 0u);
    EXPECT_EQ(area, (plat::ScreenRect{0, 0, w, h - 40}));
    backend->Detach();
    ASSERT_EQ(plat::GetWorkArea(&area), 0u);
    const plat::PlatformConfig config = plat::Config();
    EXPECT_EQ(area.right, config.workArea[2]);
    EXPECT_EQ(area.bottom, config.workArea[3]);
}

std::wstring PlatClipboardText() {
    std::wstring text;
    EXPECT_EQ(plat::clipboard::Open(0), 0u);
    EXPECT_EQ(plat::clipboard::GetUnicodeText(&text), 0u);
    EXPECT_EQ(plat::clipboard::Close(), 0u);
    return text;
}

TEST_F(WorkAreaX11Test, TheApplicationsClipboardIsTheDisplaysThroughThePlatform) {
    IClipboard& clipboard = app->GetClipboard();
    ASSERT_NE(&clipboard, &app->GetMemClipboard());
    ASSERT_EQ(clipboard.Open(0), 0u);
    EXPECT_EQ(clipboard.Empty(), 0u);
    EXPECT_EQ(clipboard.SetUnicodeText(L"日志 copied"), 0u);
    clipboard.Close();
    char* text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "日志 copied");
    SDL_free(text);
    EXPECT_EQ(PlatClipboardText(), L"日志 copied");
    ASSERT_EQ(SDL_SetClipboardText("from elsewhere"), 0);
    EXPECT_EQ(clipboard.GetText(), L"from elsewhere");
    // Detached: the platform's clipboard is the simulation's again.
    backend->Detach();
    EXPECT_EQ(&app->GetClipboard(), &app->GetMemClipboard());
    EXPECT_NE(PlatClipboardText(), L"from elsewhere");
}

#endif  // _WIN32
}  // namespace
