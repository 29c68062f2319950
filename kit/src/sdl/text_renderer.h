// Text for the raster target: TrueType fonts through SDL_ttf, one font file for
// every face (the program's "微软雅黑" is drawn with WenQuanYi Micro Hei), with
// bold, italic, underline and strike-out styles. Rendered lines are kept in a
// small cache, since windows repaint the same texts again and again. The font
// file is mapped into memory once and every size opens from there: opening a
// size from the file reads its tables again through thousands of seeks and
// reads.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/render.h"

struct _TTF_Font;
struct SDL_Surface;

namespace SOUI {
namespace raster {

class STextRenderer {
public:
    explicit STextRenderer(std::string fontFile);
    ~STextRenderer();
    STextRenderer(const STextRenderer&) = delete;
    STextRenderer& operator=(const STextRenderer&) = delete;

    // False when the font file could not be opened (text is then not drawn).
    bool HasFont() const { return m_ok; }
    const std::string& FontFile() const { return m_file; }

    // The lines the text takes in a box `width` wide: DT_SINGLELINE keeps one
    // line (line breaks dropped), otherwise LF (CR LF) breaks lines and
    // DT_WORDBREAK wraps at blanks, or anywhere in CJK text.
    std::vector<std::wstring> Lines(const SStringW& text, UINT format, int width,
                                    const SFontDesc& font);
    int LineWidth(const std::wstring& line, const SFontDesc& font);
    // Height of one line, and the distance between line tops.
    int LineHeight(const SFontDesc& font);
    int LineSkip(const SFontDesc& font);
    // Whether the font has a glyph for the character.
    bool HasGlyph(const SFontDesc& font, uint32_t ch);

    // A line rendered in the colour (ARGB8888, straight alpha); null for an
    // empty line or without a font. Valid until the next call.
    const SDL_Surface* RenderLine(const std::wstring& line, const SFontDesc& font, Color color);

private:
    _TTF_Font* Font(const SFontDesc& font);
    // Maps the font file; without the mapping sizes open from the file.
    void MapFile();
    _TTF_Font* OpenSize(int size) const;
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const;
    };
    using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
    struct Entry {
        std::string key;
        SurfacePtr surface;
    };

    std::string m_file;
    const void* m_mapped = nullptr;  // the font file's bytes, unmapped after the fonts close
    size_t m_mappedSize = 0;
    bool m_ok = false;
    std::map<int, _TTF_Font*> m_fonts;
    std::list<Entry> m_lru;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

}  // namespace raster
}  // namespace SOUI
