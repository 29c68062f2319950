// Text the UI font cannot draw alone: characters it has no glyph for (emoji, Hebrew, Arabic)
// come from another installed font, asked for only when such a character shows up and
// remembered; and a line longer than its box ends in "...".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/sdl/sraster_render_target.h"
#include "kit/wtypes.h"
#include "sdl/text_renderer.h"

namespace {

using namespace SOUI;
using raster::IFontFallback;
using raster::SFontFace;
using raster::STextRenderer;

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

SFontDesc Font(int size = 14) {
    SFontDesc font;
    font.size = size;
    return font;
}

std::unique_ptr<SRasterRenderTarget> Drawn(SRasterRenderFactory& factory, const std::wstring& text,
                                           UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                                           int width = 200) {
    auto rt = factory.CreateRasterTarget(CSize(width, 30));
    rt->Clear(0xFFFFFFFFu);
    rt->SelectFont(Font());
    rt->SetTextColor(0xFF000000u);
    rt->DrawText(text.c_str(), CRect(0, 0, width, 30), format);
    return rt;
}

int Differ(SRasterRenderTarget& a, SRasterRenderTarget& b) {
    int n = 0;
    const CSize size = a.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            n += a.Pixels().GetPixel(x, y) != b.Pixels().GetPixel(x, y) ? 1 : 0;
    return n;
}

int Ink(SRasterRenderTarget& rt) {
    int n = 0;
    const CSize size = rt.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            n += (rt.Pixels().GetPixel(x, y) & 0xFF) < 0x80 ? 1 : 0;
    return n;
}

TEST(TextFallback, CharactersTheFontLacksDrawFromAnInstalledFont) {
    SRasterRenderFactory factory;
    ASSERT_TRUE(factory.HasFont());
    // No font has a glyph for a private-use plane's last character: the empty box.
    const std::wstring box(1, static_cast<wchar_t>(0x10FFFD));
    ASSERT_FALSE(factory.CanDraw(0x10FFFD));
    auto empty = Drawn(factory, box);
    struct Case {
        uint32_t ch;
        const char* what;
    };
    const Case cases[] = {
        {0x1F600, "emoji (grinning face)"},
        {0x1F680, "emoji (rocket)"},
        {0x0561, "Armenian ayb"},
        {0x05D0, "Hebrew alef"},
        {0x0628, "Arabic beh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(factory.HasGlyph(c.ch));  // not the UI font's own
        EXPECT_TRUE(factory.CanDraw(c.ch));
        auto drawn = Drawn(factory, std::wstring(1, static_cast<wchar_t>(c.ch)));
        EXPECT_GT(Ink(*drawn), 8);
        EXPECT_GT(Differ(*drawn, *empty), 20);  // a glyph, not the box
    }
    // Mixed with the UI font's own text, on one line: each part where it belongs.
    auto name = Drawn(factory, L"用户😀");
    auto plain = Drawn(factory, L"用户");
    auto boxed = Drawn(factory, L"用户" + box);
    EXPECT_GT(Differ(*name, *boxed), 20);
    int sameHead = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x)
            sameHead += name->Pixels().GetPixel(x, y) == plain->Pixels().GetPixel(x, y) ? 1 : 0;
    EXPECT_EQ(sameHead, 24 * 30);
}

// A fallback that counts the questions and answers with DejaVu Sans for what it has.
class CountingFallback : public IFontFallback {
public:
    explicit CountingFallback(std::vector<uint32_t>* asked) : m_asked(asked) {}
    SFontFace FaceFor(char32_t ch, const std::string&) override {
        m_asked->push_back(static_cast<uint32_t>(ch));
        if (ch == 0x10FFFD)
            return {};
        return SFontFace{kDejaVu, 0};
    }

private:
    std::vector<uint32_t>* m_asked;
};

TEST(TextFallback, TheFallbackIsAskedOnlyForMissingCharactersAndOncePerCharacter) {
    STextRenderer text(SRasterRenderFactory::DefaultFontFile());
    ASSERT_TRUE(text.HasFont());
    std::vector<uint32_t> asked;
    text.SetFallback(std::make_unique<CountingFallback>(&asked));
    const SFontDesc font = Font();
    // The UI font's own text asks nothing, nor do control characters.
    EXPECT_GT(text.LineWidth(L"棱枫代理 demo 123", font), 0);
    EXPECT_NE(text.RenderLine(L"棱枫代理 demo 123", font, 0xFF000000u), nullptr);
    EXPECT_GT(text.LineWidth(L"[12:00]\tlog line\x7f", font), 0);
    EXPECT_TRUE(asked.empty());
    // The first missing character asks; another the found font has does not.
    EXPECT_NE(text.RenderLine(L"אב", font, 0xFF000000u), nullptr);
    EXPECT_EQ(asked, std::vector<uint32_t>{0x05D0});
    // A character none has is asked once, then remembered.
    const std::wstring none(1, static_cast<wchar_t>(0x10FFFD));
    EXPECT_FALSE(text.CanDraw(font, 0x10FFFD));
    text.LineWidth(none + none, font);
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x05D0, 0x10FFFD}));
    // Other sizes and styles use what was found.
    SFontDesc bold = Font(18);
    bold.bold = true;
    EXPECT_TRUE(text.CanDraw(bold, 0x05D1));
    EXPECT_EQ(asked.size(), 2u);
}

TEST(TextEllipsis, ALineLongerThanItsBoxEndsInDots) {
    STextRenderer text(SRasterRenderFactory::DefaultFontFile());
    ASSERT_TRUE(text.HasFont());
    const SFontDesc font = Font();
    struct Case {
        std::wstring line;
        int width;
    };
    const Case cases[] = {
        {L"demo", 200},                                    // fits: whole
        {L"a_very_long_user_name_from_the_service", 120},  // Latin
        {L"深圳电信一号线路超长的节点名称测试", 100},      // Chinese
        {L"用户 😀😀😀😀😀😀😀😀 name", 90},                       // with fallback glyphs
        {L"word word word word word", 70},                 // no blank before the dots
        {L"长名字", 10},                                   // not even one character: the dots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width);
        const std::wstring shown = text.Ellipsize(c.line, c.width, font);
        if (text.LineWidth(c.line, font) <= c.width) {
            EXPECT_EQ(shown, c.line);
            continue;
        }
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
        const std::wstring head = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(c.line.compare(0, head.size(), head), 0);  // the line's own beginning
        EXPECT_TRUE(head.empty() || head.back() != L' ');
        if (!head.empty()) {
            EXPECT_LE(text.LineWidth(shown, font), c.width);
        }
        // One character more would not fit.
        size_t more = head.size() + 1;
        while (more < c.line.size() && c.line[more - 1] == L' ')
            ++more;
        if (more < c.line.size()) {
            EXPECT_GT(text.LineWidth(c.line.substr(0, more) + L"...", font), c.width);
        }
    }
}

TEST(TextEllipsis, TheRasterTargetDrawsTheShortenedLineOnlyWithTheFormat) {
    SRasterRenderFactory factory;
    STextRenderer text(SRasterRenderFactory::DefaultFontFile());
    const std::wstring name = L"a_very_long_user_name_from_the_service";
    const UINT line = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    auto dotted = Drawn(factory, name, line | DT_END_ELLIPSIS, 120);
    auto expected = Drawn(factory, text.Ellipsize(name, 120, Font()), line, 120);
    auto cut = Drawn(factory, name, line, 120);
    EXPECT_EQ(Differ(*dotted, *expected), 0);
    EXPECT_GT(Differ(*dotted, *cut), 10);
    // A line that fits is drawn as it is.
    EXPECT_EQ(Differ(*Drawn(factory, L"demo", line | DT_END_ELLIPSIS, 120),
                     *Drawn(factory, L"demo", line, 120)),
              0);
}

}  // namespace
