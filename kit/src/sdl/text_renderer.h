// Text for the raster target: TrueType fonts through SDL_ttf, one font file for
// every face (the program's "微软雅黑" is drawn with WenQuanYi Micro Hei), with
// bold, italic, underline and strike-out styles. Rendered lines are kept in a
// small cache, since windows repaint the same texts again and again. The font
// file is mapped into memory once and every size opens from there: opening a
// size from the file reads its tables again through thousands of seeks and
// reads. The font opens at first use, or on a thread of its own beside the caller's other
// work (OpenInBackground), the first use then waiting for it. Characters the font has no glyph for
// are drawn with another installed font that has them (font_fallback.h), asked for only when such a
// character first shows up; runs of Hebrew or Arabic from such a font are shaped right to left.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/render.h"
#include "sdl/font_fallback.h"

struct _TTF_Font;
struct SDL_Surface;
struct SDL_Color;

namespace SOUI {
namespace raster {

class STextRenderer {
public:
    explicit STextRenderer(std::string fontFile);
    ~STextRenderer();
    STextRenderer(const STextRenderer&) = delete;
    STextRenderer& operator=(const STextRenderer&) = delete;

    // Opens the font, and these sizes and styles of it, on a thread of its own; every other
    // call waits for it to end. Once only, before any other call.
    void OpenInBackground(std::vector<SFontDesc> sizes);

    // False when the font file could not be opened (text is then not drawn).
    bool HasFont() {
        Ready();
        return m_ok;
    }
    const std::string& FontFile() const { return m_file; }

    // The lines the text takes in a box `width` wide: DT_SINGLELINE keeps one
    // line (line breaks dropped), otherwise LF (CR LF) breaks lines and
    // DT_WORDBREAK wraps at blanks, or anywhere in CJK text.
    std::vector<std::wstring> Lines(const SStringW& text, UINT format, int width,
                                    const SFontDesc& font);
    int LineWidth(const std::wstring& line, const SFontDesc& font);
    // The line as it fits in `width`: whole when it fits, else cut and ended with "...".
    std::wstring Ellipsize(const std::wstring& line, int width, const SFontDesc& font);
    // Height of one line, and the distance between line tops.
    int LineHeight(const SFontDesc& font);
    int LineSkip(const SFontDesc& font);
    // Whether the font has a glyph for the character.
    bool HasGlyph(const SFontDesc& font, uint32_t ch);
    // Whether the character draws as a glyph: the font's, or a fallback font's.
    bool CanDraw(const SFontDesc& font, uint32_t ch);
    // The fallback (tests): replaces the system's.
    void SetFallback(std::unique_ptr<IFontFallback> fallback);

    // A line rendered in the colour (ARGB8888, straight alpha); null for an
    // empty line or without a font. Valid until the next call.
    const SDL_Surface* RenderLine(const std::wstring& line, const SFontDesc& font, Color color);

private:
    // A stretch of a line drawn with one font: face 0 is the main font, others fallbacks;
    // script 0 is left to right, others a right-to-left script shaped as such.
    struct Run {
        int face = 0;
        int script = 0;
        std::wstring text;
    };

    // The font of a face and script at the size and style; null when it does not open.
    _TTF_Font* Font(const SFontDesc& font, int face = 0, int script = 0);
    // Maps the font file and opens it at the default size and at the sizes given.
    void Open(const std::vector<SFontDesc>& sizes);
    // The font opened: waits for OpenInBackground's thread, or opens it now.
    void Ready();
    _TTF_Font* OpenSize(int face, int size) const;
    // The face that draws ch (0 when the main font has it or no font has it).
    int FaceFor(uint32_t ch, const SFontDesc& font);
    std::vector<Run> Runs(const std::wstring& line, const SFontDesc& font);
    static bool IsPlain(const std::vector<Run>& runs) {
        return runs.size() == 1 && runs[0].face == 0;
    }
    // How many characters of text fit in width (at least what TTF_MeasureUTF8 would say).
    size_t FitCount(const std::wstring& text, int width, const SFontDesc& font);
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
    static SurfacePtr Rendered(_TTF_Font* font, const std::string& utf8, const SDL_Color& color);
    // The runs side by side on one baseline.
    SurfacePtr Composed(const std::vector<Run>& runs, const SFontDesc& font,
                        const SDL_Color& color);
    struct Entry {
        std::string key;
        SurfacePtr surface;
    };

    std::string m_file;
    const void* m_mapped = nullptr;  // the font file's bytes, unmapped after the fonts close
    size_t m_mappedSize = 0;
    bool m_ok = false;
    bool m_started = false;  // Open has run or its thread was started
    bool m_ttf = false;      // TTF_Init succeeded
    std::thread m_opener;
    std::map<long long, _TTF_Font*> m_fonts;     // by face, script and FontKey
    std::vector<SFontFace> m_faces;              // fallback faces; face k is m_faces[k - 1]
    std::unordered_map<uint32_t, int> m_faceOf;  // characters the main font lacks
    std::unique_ptr<IFontFallback> m_fallback;
    bool m_fallbackAsked = false;
    std::list<Entry> m_lru;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

}  // namespace raster
}  // namespace SOUI
