// Translucent windows: their margin (a soft shadow) shows through a composited
// display, is cut away where the display does not composite, and stays in
// screenshots.
#include <string>

#include "sdl_fixture.h"
#ifndef _WIN32
#include "window_support/xvfb_display.h"
#endif  // _WIN32

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

// A panel at (8,8)-(152,92) inside a shadow of alpha 0x20.
const char kTranslucent[] = R"(<SOUI name="tr" size="160,100" translucent="1">
  <root colorBkgnd="#00000020">
    <window name="panel" pos="8,8,-8,-8" colorBkgnd="#FFFFFF"/>
  </root>
</SOUI>)";
const CRect kPanel(8, 8, 152, 92);

class TranslucentTest : public SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        if (!IsSkipped())
            res.Add(L"LAYOUT", L"tr", kTranslucent);
    }
};

TEST_F(TranslucentTest, OffscreenScreenshotsKeepTheAlpha) {
    auto host = Open(L"LAYOUT:tr", 40, 40);
    const SAutoRefPtr<SBitmap> shot = backend->SnapshotWithAlpha(host->GetHostHwnd());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetPixel(2, 2) >> 24, 0x20u);
    EXPECT_EQ(shot->GetPixel(80, 50), 0xFFFFFFFFu);
    // Written as a PNG with transparency.
    const std::string path = std::string(BRIMLA_BINARY_DIR) + "/kit_sdl_translucent.png";
    ASSERT_TRUE(backend->SaveScreenshot(host->GetHostHwnd(), path));
    const SAutoRefPtr<SBitmap> png = LoadImageFile(path);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetPixel(2, 2) >> 24, 0x20u);
    // The plain snapshot is the window over white, as before.
    EXPECT_EQ(PixelAt(*host, 2, 2) >> 24, 0xFFu);
    // Not composited here: the panel is what is kept.
    const auto stats = backend->GetStats(host->GetHostHwnd());
    EXPECT_FALSE(stats.composited);
    EXPECT_EQ(stats.shape, kPanel);
    EXPECT_FALSE(stats.shapeApplied);  // no window system to cut it
}

#ifndef _WIN32  // X11 itself (Xvfb, a compositor): not on Windows
uint32_t SurfacePixel(SDL_Window* window, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || x >= s->w || y >= s->h)
        return 0;
    return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                              static_cast<size_t>(y) * s->pitch + x * 4);
}

class TranslucentX11Test : public TranslucentTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        TranslucentTest::SetUp();
    }
    std::string Driver() const override { return "x11"; }
};

TEST_F(TranslucentX11Test, WithoutACompositorTheMarginIsCutAndBordered) {
    auto host = Open(L"LAYOUT:tr", 40, 40);
    const auto stats = backend->GetStats(host->GetHostHwnd());
    EXPECT_FALSE(stats.composited);
    EXPECT_EQ(stats.shape, kPanel);
    EXPECT_TRUE(stats.shapeApplied);
    SDL_Window* window = Window(*host);
    // A 1 px #E5E5E5 border round the panel, never a dark frame.
    EXPECT_EQ(SurfacePixel(window, kPanel.left, 50) & 0xFFFFFF, 0xE5E5E5u);
    EXPECT_EQ(SurfacePixel(window, 80, kPanel.bottom - 1) & 0xFFFFFF, 0xE5E5E5u);
    EXPECT_EQ(SurfacePixel(window, 80, 50) & 0xFFFFFF, 0xFFFFFFu);
    // Every pixel: the border exactly on the panel's edge, white inside, the shadow
    // (alpha 0x20 black) over white outside.
    int wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool inside = kPanel.PtInRect(CPoint(x, y));
            const bool edge = inside && (x == kPanel.left || x == kPanel.right - 1 ||
                                         y == kPanel.top || y == kPanel.bottom - 1);
            const uint32_t want = edge ? 0xE5E5E5u : inside ? 0xFFFFFFu : 0xDFDFDFu;
            const uint32_t got = SurfacePixel(window, x, y) & 0xFFFFFF;
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << got
                              << " instead of " << want;
        }
    EXPECT_EQ(wrong, 0);
    // A window that is not translucent is left whole.
    auto plain = Open(L"LAYOUT:golden", 300, 40);
    EXPECT_TRUE(backend->GetStats(plain->GetHostHwnd()).shape.IsRectEmpty());
}

TEST_F(TranslucentX11Test, UnderACompositorTheAlphaShows) {
    sdl_test::FakeCompositor compositor;
    ASSERT_TRUE(compositor.IsRunning());

    auto host = Open(L"LAYOUT:tr", 40, 40);
    const auto stats = backend->GetStats(host->GetHostHwnd());
    EXPECT_TRUE(stats.composited);
    EXPECT_TRUE(stats.shape.IsRectEmpty());
    SDL_Window* window = Window(*host);
    // Premultiplied ARGB: the shadow keeps its alpha for the compositor.
    EXPECT_EQ(SurfacePixel(window, 2, 2), 0x20000000u);
    EXPECT_EQ(SurfacePixel(window, 80, 50), 0xFFFFFFFFu);
}

#endif  // _WIN32
}  // namespace
