// The screen's work area: the desktop's (_NET_WORKAREA) on X11, else the
// display's bounds; a fixed one offscreen and before the kit is set up.
#include "sdl_fixture.h"
#include "window_support/xvfb_display.h"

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
}

}  // namespace
