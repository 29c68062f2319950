// The UI font opened on a thread of its own while the caller does other work: once ready it
// measures and draws as the font opened at first use does, the sizes and styles opened ahead
// included; a font that does not open is said so either way; and a renderer may go while its
// font is still opening.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "kit/sdl/sraster_render_target.h"
#include "kit/sdl/ssdl_backend.h"
#include "sdl/text_renderer.h"

namespace {

using namespace SOUI;
using raster::STextRenderer;

constexpr char kNoSuchFont[] = "/nonexistent/brimla-no-such-font.ttf";
constexpr wchar_t kOpenLine[] = L"棱枫代理 demo 123";

SFontDesc SizedFont(int size, bool bold = false, bool italic = false) {
    SFontDesc font;
    font.size = size;
    font.bold = bold;
    font.italic = italic;
    return font;
}

// A rendered line's size and pixels, to compare two renderers by.
struct DrawnLine {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> pixels;
    bool operator==(const DrawnLine& o) const { return w == o.w && h == o.h && pixels == o.pixels; }
};

DrawnLine DrawLine(STextRenderer& text, const SFontDesc& font) {
    DrawnLine drawn;
    const SDL_Surface* s = text.RenderLine(kOpenLine, font, 0xFF202020u);
    if (!s)
        return drawn;
    drawn.w = s->w;
    drawn.h = s->h;
    const auto* row = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y, row += s->pitch)
        drawn.pixels.insert(drawn.pixels.end(), row, row + s->w * 4);
    return drawn;
}

TEST(TextOpen, OpenedAheadMeasuresAndDrawsAsOpenedAtFirstUse) {
    STextRenderer atFirstUse(SRasterRenderFactory::DefaultFontFile());
    STextRenderer ahead(SRasterRenderFactory::DefaultFontFile());
    ahead.OpenInBackground({SizedFont(13), SizedFont(14, /*bold=*/true), SizedFont(16)});
    ASSERT_TRUE(atFirstUse.HasFont());
    ASSERT_TRUE(ahead.HasFont());
    // Opened ahead, each with its style; the default size; a style of a size opened ahead
    // only plain; one not opened ahead.
    const SFontDesc fonts[] = {SizedFont(13), SizedFont(14, true),        SizedFont(16),
                               SFontDesc(),   SizedFont(13, false, true), SizedFont(18)};
    for (const SFontDesc& font : fonts) {
        SCOPED_TRACE("size " + std::to_string(font.size) + (font.bold ? " bold" : "") +
                     (font.italic ? " italic" : ""));
        EXPECT_EQ(ahead.LineHeight(font), atFirstUse.LineHeight(font));
        EXPECT_EQ(ahead.LineSkip(font), atFirstUse.LineSkip(font));
        EXPECT_EQ(ahead.LineWidth(kOpenLine, font), atFirstUse.LineWidth(kOpenLine, font));
        const DrawnLine drawn = DrawLine(ahead, font);
        EXPECT_GT(drawn.w, 0);
        EXPECT_TRUE(drawn == DrawLine(atFirstUse, font));
    }
    // Bold is drawn bold, not as the plain size.
    EXPECT_FALSE(DrawLine(ahead, SizedFont(14, true)) == DrawLine(ahead, SizedFont(14)));
}

TEST(TextOpen, AFontThatDoesNotOpenIsSaidSoEitherWay) {
    for (const bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "opened ahead" : "opened at first use");
        STextRenderer text(kNoSuchFont);
        if (inBackground)
            text.OpenInBackground({SizedFont(14)});
        EXPECT_FALSE(text.HasFont());
        EXPECT_EQ(text.RenderLine(kOpenLine, SizedFont(14), 0xFF000000u), nullptr);
        EXPECT_EQ(text.LineWidth(kOpenLine, SizedFont(14)), 0);
        EXPECT_EQ(text.LineHeight(SizedFont(14)), 14);
    }
    // The backend starts without its font and names it as the error.
    SSdlOptions options;
    options.videoDriver = "offscreen";
    options.offscreenFallback = false;
    options.fontFile = kNoSuchFont;
    options.fontSizes = {SizedFont(14)};
    SSdlBackend backend(options);
    ASSERT_TRUE(backend.IsOk()) << backend.GetError();
    EXPECT_FALSE(backend.GetRasterFactory().HasFont());
    EXPECT_NE(backend.GetError().find("font not found"), std::string::npos) << backend.GetError();
}

TEST(TextOpen, ARendererGoesWhileItsFontIsStillOpening) {
    // Never used: its end waits for the opening and closes what it opened.
    for (int i = 0; i < 3; ++i) {
        STextRenderer text(SRasterRenderFactory::DefaultFontFile());
        text.OpenInBackground({SizedFont(13), SizedFont(14), SizedFont(16)});
    }
    // The font opens again afterwards (the font library was left as it was found).
    STextRenderer text(SRasterRenderFactory::DefaultFontFile());
    EXPECT_TRUE(text.HasFont());
    EXPECT_GT(text.LineWidth(kOpenLine, SizedFont(14)), 0);
}

TEST(TextOpen, RenderersOnSeveralThreadsShareTheFontLibrary) {
    // Renderers come and go on several threads at once, some opening ahead: each sees its font,
    // and the font library is left as it was found.
    const int before = TTF_WasInit();
    std::vector<std::thread> threads;
    std::vector<int> opened(4, 0);
    for (size_t t = 0; t < opened.size(); ++t)
        threads.emplace_back([t, &opened] {
            for (int i = 0; i < 15; ++i) {
                STextRenderer text(SRasterRenderFactory::DefaultFontFile());
                if ((i + t) % 2 == 0)
                    text.OpenInBackground({SizedFont(13), SizedFont(16)});
                if (text.HasFont() && text.LineWidth(kOpenLine, SizedFont(14)) > 0)
                    ++opened[t];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const int n : opened)
        EXPECT_EQ(n, 15);
    EXPECT_EQ(TTF_WasInit(), before);
}

}  // namespace
