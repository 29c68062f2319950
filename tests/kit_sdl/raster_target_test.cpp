// The raster render target's pixels: blending, clipping, scaling, nine-patches,
// text (Chinese included) and PNG input and output. No display is needed.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kit/sdl/sraster_render_target.h"
#include "kit/sdl/ssdl_image.h"
#include "kit/wtypes.h"
#include "sdl/pixel_ops.h"

namespace {

using namespace SOUI;

// The fixture owns one SRasterRenderFactory. Target makes cleared targets from it, and Ink and
// InkBox count or bound the dark pixels that drawing leaves.
class RasterTest : public ::testing::Test {
protected:
    std::unique_ptr<SRasterRenderTarget> Target(int w, int h, uint32_t fill) {
        auto rt = factory.CreateRasterTarget(CSize(w, h));
        // Clearing to fill gives every test known pixels to blend over.
        rt->Clear(fill);
        return rt;
    }
    static SAutoRefPtr<SBitmap> Image(int w, int h, std::initializer_list<uint32_t> px) {
        // Pixels are given row by row: for 2 x 2, {R, G, B, W} puts R top left and W bottom right.
        SAutoRefPtr<SBitmap> bmp = SBitmap::Create(w, h, std::data(px));
        return bmp;
    }
    // Pixels darker than mid grey inside rc.
    static int Ink(SRasterRenderTarget& rt, const CRect& rc) {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                const uint32_t p = rt.Pixels().GetPixel(x, y);
                // Dark means red + green + blue below 384, a mean under 128; alpha is ignored.
                n += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 384) ? 1 : 0;
            }
        return n;
    }
    // The smallest rectangle holding the inked pixels.
    static CRect InkBox(SRasterRenderTarget& rt) {
        // The box starts inverted, so with no ink left stays above right; callers check left <
        // right before measuring.
        CRect box(1 << 20, 1 << 20, -1, -1);
        const CSize sz = rt.GetSize();
        for (int y = 0; y < sz.cy; ++y)
            for (int x = 0; x < sz.cx; ++x) {
                const uint32_t p = rt.Pixels().GetPixel(x, y);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 384) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        return box;
    }

    SRasterRenderFactory factory;
};

TEST_F(RasterTest, FillsBlendWithStraightAlphaInsideTheClip) {
    struct Case {
        uint32_t under;
        uint32_t color;
        uint32_t want;
    };
    // Straight alpha, traced for half red over white: red stays 255, while green and blue keep 255
    // * (255 - 128) / 255 = 127 (0x7F). For both translucent: alpha 128 + 128 * 127 / 255 = 192
    // (0xC0), and the colour is 255 * 128 * 127 / 255 / 192, about 85 (0x55).
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFF102030u, 0xFF102030u},  // opaque replaces
        {0xFFFFFFFFu, 0x80FF0000u, 0xFFFF7F7Fu},  // half red over white
        {0x00000000u, 0x80FF0000u, 0x80FF0000u},  // over nothing: the colour as it is
        {0xFF000000u, 0x00FFFFFFu, 0xFF000000u},  // transparent draws nothing
        {0x80FFFFFFu, 0x80000000u, 0xC0555555u},  // both translucent
    };
    for (const Case& c : cases) {
        auto rt = Target(4, 4, c.under);
        rt->FillSolidRect(CRect(0, 0, 4, 4), c.color);
        EXPECT_EQ(rt->Pixels().GetPixel(1, 1), c.want) << std::hex << c.color;
    }
    auto rt = Target(10, 10, 0xFFFFFFFFu);
    rt->PushClipRect(CRect(2, 2, 6, 6));
    // The clip becomes (2,2,6,6) intersected with (4,0,10,10), i.e. (4,2,6,6), so the black fill
    // lands only there.
    rt->PushClipRect(CRect(4, 0, 10, 10));  // nested clips intersect
    rt->FillSolidRect(CRect(0, 0, 10, 10), 0xFF000000u);
    rt->PopClip();
    // After one pop the clip is (2,2,6,6) again. Clear respects it: (3,3) turns transparent, while
    // (1,1) and (7,3), outside every clip, stay white.
    rt->Clear(0x00000000u);  // only inside the clip
    rt->PopClip();
    EXPECT_EQ(rt->Pixels().GetPixel(3, 3), 0x00000000u);
    EXPECT_EQ(rt->Pixels().GetPixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(rt->Pixels().GetPixel(7, 3), 0xFFFFFFFFu);
    // The outline covers only the border pixels, ending at right - 1 and bottom - 1, so (8,8)
    // inside is untouched.
    rt->DrawRectangle(CRect(0, 0, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(rt->Pixels().GetPixel(0, 5), 0xFF0000FFu);
    EXPECT_EQ(rt->Pixels().GetPixel(9, 9), 0xFF0000FFu);
    EXPECT_EQ(rt->Pixels().GetPixel(8, 8), 0xFFFFFFFFu);
}

// Fills and image blends that take whole runs of pixels at a time give what blending each
// pixel on its own gives: rows of every width up to a few groups of four, over targets and
// images that mix opaque, clear and translucent pixels.
TEST(PixelOps, RunsBlendAsSinglePixelsDo) {
    // A fixed seed makes every run draw the same pixels.
    std::mt19937 random(7);
    // Half the pixels are opaque, a quarter are fully clear and a quarter have alpha 1 to 254, so
    // runs mix every case.
    auto pixel = [&random]() {
        const uint32_t rgb = random() & 0xFFFFFFu;
        switch (random() % 4) {
            case 0:
            case 1:
                return 0xFF000000u | rgb;
            case 2:
                return 0u;
            default:
                return static_cast<uint32_t>(1 + random() % 254) << 24 | rgb;
        }
    };
    for (int width = 0; width <= 13; ++width) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE("width " + std::to_string(width) + ", round " + std::to_string(round));
            // Column 0 and column w - 1 lie outside rows and must come out unchanged.
            const int w = width + 2;  // a column either side stays untouched
            std::vector<uint32_t> target(static_cast<size_t>(w) * 2);
            std::vector<uint32_t> image(static_cast<size_t>(width) * 2 + 1);
            for (uint32_t& p : target)
                p = pixel();
            for (uint32_t& p : image)
                p = pixel();
            const uint32_t colour =
                static_cast<uint32_t>(1 + random() % 254) << 24 | (random() & 0xFFFFFFu);
            // Every third round blends at full opacity; the rest use a random opacity from 0 to
            // 255.
            const uint32_t alpha = round % 3 == 0 ? 255 : random() % 256;
            // Columns 1 to width, on both rows.
            const CRect rows(1, 0, 1 + width, 2);

            SAutoRefPtr<SBitmap> filled = SBitmap::Create(w, 2, target.data());
            raster::FillRect(*filled, rows, colour, true);
            SAutoRefPtr<SBitmap> blended = SBitmap::Create(w, 2, target.data());
            raster::BlendPixels(*blended, rows, image.data(), width, 0, 0, alpha);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t under = target[static_cast<size_t>(y * w + x)];
                    const bool inside = x >= 1 && x <= width;
                    const uint32_t over =
                        inside ? image[static_cast<size_t>(y * width + x - 1)] : 0;
                    // The reference is BlendOver applied one pixel at a time, with 255 as the
                    // fill's opacity.
                    EXPECT_EQ(filled->GetPixel(x, y),
                              inside ? raster::BlendOver(under, colour, 255) : under)
                        << x << "," << y;
                    EXPECT_EQ(blended->GetPixel(x, y),
                              inside ? raster::BlendOver(under, over, alpha) : under)
                        << x << "," << y;
                }
            // The expected run is the count of leading pixels, up to width, whose alpha equals
            // that of image[0]; width 0 gives 0.
            EXPECT_EQ(raster::AlphaRun(image.data(), width, image.empty() ? 0 : image[0] >> 24),
                      [&] {
                          int n = 0;
                          while (n < width && image[static_cast<size_t>(n)] >> 24 == image[0] >> 24)
                              ++n;
                          return n;
                      }());
        }
    }
}

TEST_F(RasterTest, BitmapsStretchTileAndFilter) {
    const uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
    SAutoRefPtr<SBitmap> img = Image(2, 2, {R, G, B, W});
    auto rt = Target(8, 8, 0xFF000000u);
    // Stretching 2 x 2 to 4 x 4 without filtering makes each source pixel a 2 x 2 block, so (2,1)
    // is G and (3,3) is W.
    rt->DrawBitmapEx(CRect(0, 0, 4, 4), img.get(), CRect(0, 0, 2, 2), kExpandStretch, kFilterNone,
                     255);
    EXPECT_EQ(rt->Pixels().GetPixel(1, 1), R);
    EXPECT_EQ(rt->Pixels().GetPixel(2, 1), G);
    EXPECT_EQ(rt->Pixels().GetPixel(3, 3), W);
    // Tiling repeats the source at its own size from (4,4): (6,4) maps to source (0,0), R, and
    // (7,7) to (1,1), W.
    rt->DrawBitmapEx(CRect(4, 4, 8, 8), img.get(), CRect(0, 0, 2, 2), kExpandTile, kFilterNone,
                     255);
    EXPECT_EQ(rt->Pixels().GetPixel(6, 4), R);
    EXPECT_EQ(rt->Pixels().GetPixel(7, 7), W);
    // A part of the source, at half opacity.
    rt->DrawBitmapEx(CRect(4, 0, 6, 2), img.get(), CRect(1, 1, 2, 2), kExpandStretch, kFilterNone,
                     128);
    // The source part is the white pixel; at opacity 128 over black it gives 255 * 128 / 255 = 128
    // (0x80) in each channel.
    EXPECT_EQ(rt->Pixels().GetPixel(5, 1), 0xFF808080u);

    // Bilinear: halfway between black and white is grey; a transparent
    // neighbour fades red without darkening it.
    SAutoRefPtr<SBitmap> bw = Image(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    auto grey = Target(4, 1, 0);
    grey->DrawBitmapEx(CRect(0, 0, 4, 1), bw.get(), CRect(0, 0, 2, 1), kExpandStretch, kFilterHigh,
                       255);
    EXPECT_EQ(grey->Pixels().GetPixel(0, 0), 0xFF000000u);
    // Stretching 2 to 4 with kFilterHigh keeps the end pixels exact; pixel 1 falls a quarter of
    // the way from black to white, about 64.
    EXPECT_NEAR(static_cast<int>(grey->Pixels().GetPixel(1, 0) & 0xFF), 64, 2);
    EXPECT_EQ(grey->Pixels().GetPixel(3, 0), 0xFFFFFFFFu);
    SAutoRefPtr<SBitmap> fade = Image(2, 1, {R, 0x00000000u});
    auto red = Target(4, 1, 0);
    red->DrawBitmapEx(CRect(0, 0, 4, 1), fade.get(), CRect(0, 0, 2, 1), kExpandStretch, kFilterHigh,
                      255);
    for (int x = 1; x <= 2; ++x) {
        const uint32_t px = red->Pixels().GetPixel(x, 0);
        // Straight-alpha interpolation keeps the colour pure red and fades only alpha, about 191
        // then 64, instead of mixing in the transparent pixel's black.
        EXPECT_EQ(px & 0x00FFFFFFu, 0x00FF0000u) << x;
        EXPECT_NEAR(static_cast<int>(px >> 24), x == 1 ? 191 : 64, 2) << x;
    }
}

TEST_F(RasterTest, NinePatchKeepsCornersAndStretchesTheRest) {
    // 6 x 6: 2-pixel red corners, blue edges, a white centre.
    std::vector<uint32_t> px(36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool ex = x < 2 || x >= 4;
            const bool ey = y < 2 || y >= 4;
            px[static_cast<size_t>(y * 6 + x)] =
                ex && ey ? 0xFFFF0000u : (ex || ey ? 0xFF0000FFu : 0xFFFFFFFFu);
        }
    SAutoRefPtr<SBitmap> img = SBitmap::Create(6, 6, px.data());
    auto rt = Target(40, 30, 0xFF000000u);
    // The margins CRect(2,2,2,2) keep 2-pixel corners at their size: within dst (5,5,35,25) the
    // bottom-right corner covers 33 to 34 and 23 to 24.
    rt->DrawBitmap9Patch(CRect(5, 5, 35, 25), img.get(), CRect(0, 0, 6, 6), CRect(2, 2, 2, 2),
                         kExpandStretch, 255);
    const SBitmap& p = rt->Pixels();
    for (const CPoint corner :
         {CPoint(5, 5), CPoint(6, 6), CPoint(34, 5), CPoint(5, 24), CPoint(33, 23)})
        EXPECT_EQ(p.GetPixel(corner.x, corner.y), 0xFFFF0000u) << corner.x << "," << corner.y;
    // Edges stretch along one axis and the centre along both; (4,4) and (35,25), outside dst, stay
    // black.
    EXPECT_EQ(p.GetPixel(20, 5), 0xFF0000FFu);
    EXPECT_EQ(p.GetPixel(5, 15), 0xFF0000FFu);
    EXPECT_EQ(p.GetPixel(20, 15), 0xFFFFFFFFu);
    EXPECT_EQ(p.GetPixel(4, 4), 0xFF000000u);
    EXPECT_EQ(p.GetPixel(35, 25), 0xFF000000u);
    // Narrower than its margins: the corners share the width, nothing spills.
    auto small = Target(10, 10, 0xFF000000u);
    // dst is 3 x 3, less than the margins' 2 + 2, so corners alone fill it, and (5,5), just
    // outside, stays black.
    small->DrawBitmap9Patch(CRect(2, 2, 5, 5), img.get(), CRect(0, 0, 6, 6), CRect(2, 2, 2, 2),
                            kExpandStretch, 255);
    EXPECT_EQ(small->Pixels().GetPixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(small->Pixels().GetPixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(small->Pixels().GetPixel(5, 5), 0xFF000000u);
}

TEST_F(RasterTest, StretchedFramesKeepTheirFourEdgeLines) {
    // 20 x 10: a 1 px red frame round white.
    const uint32_t R = 0xFFFF0000u, W = 0xFFFFFFFFu, K = 0xFF000000u;
    const int w = 20, h = 10;
    std::vector<uint32_t> px(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y * w + x)] =
                x == 0 || y == 0 || x == w - 1 || y == h - 1 ? R : W;
    SAutoRefPtr<SBitmap> img = SBitmap::Create(w, h, px.data());
    // Smaller (down to just over half) and larger than the image.
    const CSize sizes[] = {{11, 6}, {14, 8}, {19, 9}, {20, 10}, {23, 11}, {33, 17}, {64, 30}};
    for (const CSize& size : sizes)
        for (const bool nine : {false, true}) {
            SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy << (nine ? " nine" : ""));
            auto rt = Target(size.cx + 4, size.cy + 4, K);
            const CRect dst(2, 2, 2 + size.cx, 2 + size.cy);
            if (nine)
                rt->DrawBitmap9Patch(dst, img.get(), CRect(0, 0, w, h), CRect(3, 3, 3, 3),
                                     kExpandStretch, 255);
            else
                rt->DrawBitmapEx(dst, img.get(), CRect(0, 0, w, h), kExpandStretch, kFilterNone,
                                 255);
            const SBitmap& p = rt->Pixels();
            // Every pixel of each edge row and column must be red and the pixel just outside
            // black: downscaling must drop no frame line, and drawing must not spill.
            for (int x = dst.left; x < dst.right; ++x) {
                EXPECT_EQ(p.GetPixel(x, dst.top), R) << "top " << x;
                EXPECT_EQ(p.GetPixel(x, dst.bottom - 1), R) << "bottom " << x;
                EXPECT_EQ(p.GetPixel(x, dst.top - 1), K) << x;
                EXPECT_EQ(p.GetPixel(x, dst.bottom), K) << x;
            }
            for (int y = dst.top; y < dst.bottom; ++y) {
                EXPECT_EQ(p.GetPixel(dst.left, y), R) << "left " << y;
                EXPECT_EQ(p.GetPixel(dst.right - 1, y), R) << "right " << y;
                EXPECT_EQ(p.GetPixel(dst.left - 1, y), K) << y;
                EXPECT_EQ(p.GetPixel(dst.right, y), K) << y;
            }
            // A nine-patch keeps the lines 1 px wide at any size.
            if (nine || size == CSize(w, h)) {
                const CPoint mid = dst.CenterPoint();
                EXPECT_EQ(p.GetPixel(mid.x, dst.top + 1), W);
                EXPECT_EQ(p.GetPixel(mid.x, dst.bottom - 2), W);
                EXPECT_EQ(p.GetPixel(dst.left + 1, mid.y), W);
                EXPECT_EQ(p.GetPixel(dst.right - 2, mid.y), W);
            }
        }
}

TEST_F(RasterTest, ChineseTextDrawsVisibleGlyphs) {
    // The test needs a loaded font that has glyphs for each CJK character below.
    ASSERT_TRUE(factory.HasFont());
    for (wchar_t ch : std::wstring(L"中文字形确定登录"))
        EXPECT_TRUE(factory.HasGlyph(static_cast<uint32_t>(ch))) << static_cast<int>(ch);
    SFontDesc font;
    font.face = L"微软雅黑";
    font.size = 16;
    auto draw = [&](const wchar_t* text) {
        auto rt = Target(80, 24, 0xFFFFFFFFu);
        rt->SelectFont(font);
        rt->SetTextColor(0xFF000000u);
        rt->DrawText(text, CRect(0, 0, 80, 24), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return rt;
    };
    auto zhong = draw(L"中");
    auto wen = draw(L"文");
    EXPECT_GT(Ink(*zhong, CRect(0, 0, 80, 24)), 20);
    EXPECT_GT(Ink(*wen, CRect(0, 0, 80, 24)), 20);
    int differ = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            differ += zhong->Pixels().GetPixel(x, y) != wen->Pixels().GetPixel(x, y) ? 1 : 0;
    // More than 20 differing pixels shows two real glyphs; a shared replacement box would make the
    // images match.
    EXPECT_GT(differ, 20);  // two different glyphs, not one replacement box
    auto rt = factory.CreateRasterTarget(CSize(10, 10));
    rt->SelectFont(font);
    const CSize sz = rt->MeasureText(L"中文字形");
    // At size 16 four square CJK glyphs measure about 64 wide and one line about 16 high.
    EXPECT_NEAR(sz.cx, 64, 4);
    EXPECT_NEAR(sz.cy, 16, 6);
    const CSize two = rt->MeasureText(L"中文\r\n字形");
    // With a line break the width is that of the longer line, two glyphs or about 32, and the
    // height exceeds one line by more than 12.
    EXPECT_NEAR(two.cx, 32, 2);
    EXPECT_GT(two.cy, sz.cy + 12);
}

TEST_F(RasterTest, TextIsAlignedWrappedAndClippedToItsRectangle) {
    SFontDesc font;
    font.size = 14;
    const CRect box(10, 10, 110, 50);
    struct Case {
        UINT format;
        bool centreX;
        bool centreY;
    };
    for (const Case c : {Case{DT_CENTER | DT_VCENTER | DT_SINGLELINE, true, true},
                         Case{DT_LEFT | DT_TOP | DT_SINGLELINE, false, false}}) {
        auto rt = Target(120, 60, 0xFFFFFFFFu);
        rt->SelectFont(font);
        rt->SetTextColor(0xFF000000u);
        rt->DrawText(L"登录 OK", box, c.format);
        const CRect ink = InkBox(*rt);
        ASSERT_LT(ink.left, ink.right);
        // Centring is judged by equal margins around the ink, within 3 px across and 4 px down;
        // left and top alignment allow 2 and 5 px for glyph bearings.
        if (c.centreX)
            EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 3);
        else
            EXPECT_LE(ink.left - box.left, 2);
        if (c.centreY)
            EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 4);
        else
            EXPECT_LE(ink.top - box.top, 5);
    }
    // Too long for its box: cut at the box; with word breaks: a second line.
    auto rt = Target(120, 60, 0xFFFFFFFFu);
    rt->SelectFont(font);
    rt->SetTextColor(0xFF000000u);
    // Without DT_WORDBREAK the text stays one line and is cut at the box's right edge, 60, so
    // nothing is drawn below y 30.
    rt->DrawText(L"a long line of text that does not fit", CRect(10, 10, 60, 50), DT_LEFT);
    EXPECT_GT(Ink(*rt, CRect(10, 10, 60, 30)), 10);
    EXPECT_EQ(Ink(*rt, CRect(60, 0, 120, 60)), 0);
    EXPECT_EQ(Ink(*rt, CRect(10, 30, 60, 50)), 0);
    auto wrapped = Target(120, 60, 0xFFFFFFFFu);
    wrapped->SelectFont(font);
    wrapped->SetTextColor(0xFF000000u);
    // With DT_WORDBREAK the text continues on a second line within y 30 to 60 and still stays left
    // of 60.
    wrapped->DrawText(L"a long line of text", CRect(10, 10, 60, 60), DT_LEFT | DT_WORDBREAK);
    EXPECT_GT(Ink(*wrapped, CRect(10, 30, 60, 60)), 10);
    EXPECT_EQ(Ink(*wrapped, CRect(60, 0, 120, 60)), 0);
    // A transparent colour draws nothing.
    auto none = Target(40, 20, 0xFFFFFFFFu);
    // Alpha 0 draws nothing even on white.
    none->SetTextColor(0x00000000u);
    none->DrawText(L"文", CRect(0, 0, 40, 20), DT_LEFT);
    EXPECT_EQ(Ink(*none, CRect(0, 0, 40, 20)), 0);
}

TEST_F(RasterTest, WrappedChineseTextKeepsItsIndentAndBreaksBeforeNoComma) {
    SFontDesc font;
    font.size = 12;
    auto probe = Target(10, 10, 0xFFFFFFFFu);
    probe->SelectFont(font);
    const int four = probe->MeasureText(L"一二三四").cx;
    const int five = probe->MeasureText(L"一二三四五").cx;
    // lineSkip is the height two lines add over one, the vertical distance between lines.
    const int lineSkip = probe->MeasureText(L"一\r\n二").cy - probe->MeasureText(L"一").cy;
    ASSERT_GT(five, four);
    ASSERT_GT(lineSkip, 8);
    auto draw = [&](const wchar_t* text, int width) {
        auto rt = Target(200, 100, 0xFFFFFFFFu);
        rt->SelectFont(font);
        rt->SetTextColor(0xFF000000u);
        rt->DrawText(text, CRect(0, 0, width, 100), DT_LEFT | DT_TOP | DT_WORDBREAK);
        return rt;
    };
    // An indented paragraph without blanks: the indent stays on the first line, whose text
    // starts at the top, and the rest wraps at the width.
    auto indented = draw(L"    一二三四五六七八九十一二三四五六七八九十", five + 2);
    const CRect firstLine(0, 0, five + 2, lineSkip);
    EXPECT_GT(Ink(*indented, firstLine), 10);
    EXPECT_EQ(Ink(*indented, CRect(0, 0, 6, lineSkip)), 0);
    EXPECT_GT(Ink(*indented, CRect(0, lineSkip, 6, 2 * lineSkip)), 0);
    EXPECT_EQ(Ink(*indented, CRect(five + 2, 0, 200, 100)), 0);
    // Five characters fit, the sixth is a comma: the fifth goes down with it.
    auto comma = draw(L"一二三四五，六七", five + 2);
    // The fifth character moves down with the comma, leaving the first line blank after four
    // characters.
    EXPECT_EQ(Ink(*comma, CRect(four + 1, 0, five + 2, lineSkip)), 0);
    EXPECT_GT(Ink(*comma, CRect(0, lineSkip, five + 2, 2 * lineSkip)), 10);
    // Mixed text breaks after the last character that fits, not back at the blank.
    auto mixed = draw(L"ab 一二三四五六七八", five + 2);
    // Ink between four and five + 2 on the first line shows the fifth CJK character stayed there.
    EXPECT_GT(Ink(*mixed, CRect(four, 0, five + 2, lineSkip)), 0);
}

TEST_F(RasterTest, PngRoundTripKeepsPixelsAndAlpha) {
    SAutoRefPtr<SBitmap> img =
        Image(3, 2, {0xFF102030u, 0x80FF0000u, 0x00000000u, 0xFFFFFFFFu, 0x4000FF00u, 0xFF0000FFu});
    std::string png;
    ASSERT_TRUE(EncodePng(*img, &png));
    // Bytes 1 to 3 of the standard PNG signature are "PNG".
    EXPECT_EQ(png.substr(1, 3), "PNG");
    SSdlImgDecoder decoder;
    EXPECT_EQ(decoder.GetName(), L"imgdecoder-sdl");
    SAutoRefPtr<SBitmap> back = decoder.Decode(png);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Size(), CSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back->GetPixel(x, y), img->GetPixel(x, y)) << x << "," << y;
    // Bytes that are not an image, or none at all, decode to a null bitmap.
    EXPECT_FALSE(decoder.Decode("not an image"));
    EXPECT_FALSE(decoder.Decode(""));
    const std::string path = std::string(BRIMLA_BINARY_DIR) + "/kit_sdl_roundtrip.png";
    ASSERT_TRUE(SavePng(*img, path));
    SAutoRefPtr<SBitmap> file = LoadImageFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetPixel(1, 0), 0x80FF0000u);
    // A missing file loads as null.
    EXPECT_FALSE(LoadImageFile(path + ".missing"));
}

}  // namespace
