#include "sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>

#include "platform/text.h"
#include "sdl/mapped_file.h"

namespace SOUI {
namespace raster {

namespace {

constexpr size_t kCacheLines = 512;

int FontKey(const SFontDesc& font) {
    const int size = std::clamp(font.size > 0 ? font.size : 12, 1, 400);
    return (size << 4) | (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0) |
           (font.strike ? 8 : 0);
}

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

// Ideographs, kana, hangul and the full-width forms: a line may break between any two.
bool IsCjk(wchar_t ch) {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
           (ch >= 0xFF00 && ch <= 0xFFEF);
}

// Punctuation that never starts a line.
bool IsClosing(wchar_t ch) {
    static const std::wstring closing = L"，。、；：？！）】》」』〕”’,.;:?!)]}";
    return closing.find(ch) != std::wstring::npos;
}

// Where the first line of rest ends when only rest[0, fit) fits: at the last blank, or the
// last place next to CJK text, that has text before it on the line; where the width ends
// when there is none.
size_t WrapPoint(const std::wstring& rest, size_t fit) {
    size_t lead = 0;
    while (lead < rest.size() && IsBlank(rest[lead]))
        ++lead;
    for (size_t p = fit; p > lead; --p) {
        if (IsBlank(rest[p]))
            return p;
        if ((IsCjk(rest[p - 1]) || IsCjk(rest[p])) && !IsClosing(rest[p]))
            return p;
    }
    return fit;
}

}  // namespace

void STextRenderer::SurfaceDeleter::operator()(SDL_Surface* s) const {
    SDL_FreeSurface(s);
}

STextRenderer::STextRenderer(std::string fontFile) : m_file(std::move(fontFile)) {
    if (TTF_Init() != 0)
        return;
    MapFile();
    // The font must open at all; sizes are opened as they are asked for.
    if (TTF_Font* probe = OpenSize(12)) {
        m_fonts[FontKey(SFontDesc())] = probe;
        m_ok = true;
    }
}

STextRenderer::~STextRenderer() {
    m_index.clear();
    m_lru.clear();
    for (auto& [key, font] : m_fonts)
        TTF_CloseFont(font);
    m_fonts.clear();
    UnmapFile(m_mapped, m_mappedSize);
    TTF_Quit();
}

void STextRenderer::MapFile() {
    m_mapped = MapFileReadOnly(m_file, &m_mappedSize);
}

TTF_Font* STextRenderer::OpenSize(int size) const {
    if (!m_mapped)
        return TTF_OpenFontIndex(m_file.c_str(), size, 0);
    SDL_RWops* rw = SDL_RWFromConstMem(m_mapped, static_cast<int>(m_mappedSize));
    return rw ? TTF_OpenFontIndexRW(rw, 1, size, 0) : nullptr;
}

TTF_Font* STextRenderer::Font(const SFontDesc& desc) {
    if (!m_ok)
        return nullptr;
    const int key = FontKey(desc);
    const auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return it->second;
    TTF_Font* font = OpenSize(key >> 4);
    if (!font)
        return nullptr;
    int style = TTF_STYLE_NORMAL;
    if (desc.bold)
        style |= TTF_STYLE_BOLD;
    if (desc.italic)
        style |= TTF_STYLE_ITALIC;
    if (desc.underline)
        style |= TTF_STYLE_UNDERLINE;
    if (desc.strike)
        style |= TTF_STYLE_STRIKETHROUGH;
    TTF_SetFontStyle(font, style);
    m_fonts[key] = font;
    return font;
}

int STextRenderer::LineWidth(const std::wstring& line, const SFontDesc& desc) {
    TTF_Font* font = Font(desc);
    if (!font || line.empty())
        return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(font, plat::WideToUtf8(line).c_str(), &w, &h) != 0)
        return 0;
    return w;
}

int STextRenderer::LineHeight(const SFontDesc& desc) {
    TTF_Font* font = Font(desc);
    return font ? TTF_FontHeight(font) : std::max(1, desc.size);
}

int STextRenderer::LineSkip(const SFontDesc& desc) {
    TTF_Font* font = Font(desc);
    return font ? std::max(TTF_FontLineSkip(font), TTF_FontHeight(font)) : std::max(1, desc.size);
}

bool STextRenderer::HasGlyph(const SFontDesc& desc, uint32_t ch) {
    TTF_Font* font = Font(desc);
    return font && TTF_GlyphIsProvided32(font, ch) != 0;
}

std::vector<std::wstring> STextRenderer::Lines(const SStringW& text, UINT format, int width,
                                               const SFontDesc& desc) {
    std::vector<std::wstring> paragraphs;
    const std::wstring& s = text.str();
    if (format & DT_SINGLELINE) {
        std::wstring one;
        for (wchar_t ch : s)
            if (ch != L'\r' && ch != L'\n')
                one.push_back(ch);
        paragraphs.push_back(one);
        return paragraphs;
    }
    std::wstring cur;
    for (wchar_t ch : s) {
        if (ch == L'\r')
            continue;
        if (ch == L'\n') {
            paragraphs.push_back(cur);
            cur.clear();
            continue;
        }
        cur.push_back(ch);
    }
    paragraphs.push_back(cur);
    TTF_Font* font = Font(desc);
    if (!(format & DT_WORDBREAK) || width <= 0 || !font)
        return paragraphs;

    std::vector<std::wstring> lines;
    for (std::wstring rest : paragraphs) {
        if (rest.empty())
            lines.emplace_back();
        while (!rest.empty()) {
            int extent = 0;
            int count = 0;
            const std::string utf8 = plat::WideToUtf8(rest);
            if (TTF_MeasureUTF8(font, utf8.c_str(), width, &extent, &count) != 0)
                count = static_cast<int>(rest.size());
            size_t fit = std::clamp<size_t>(static_cast<size_t>(count), 1, rest.size());
            if (fit < rest.size())
                fit = WrapPoint(rest, fit);
            std::wstring line = rest.substr(0, fit);
            rest.erase(0, fit);
            while (!rest.empty() && IsBlank(rest.front()))
                rest.erase(0, 1);
            while (!line.empty() && IsBlank(line.back()))
                line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

const SDL_Surface* STextRenderer::RenderLine(const std::wstring& line, const SFontDesc& desc,
                                             Color color) {
    if (line.empty())
        return nullptr;
    TTF_Font* font = Font(desc);
    if (!font)
        return nullptr;
    const std::string utf8 = plat::WideToUtf8(line);
    std::string key = utf8;
    key.push_back('\x1f');
    key += std::to_string(FontKey(desc));
    key.push_back('\x1f');
    key += std::to_string(color);
    const auto hit = m_index.find(key);
    if (hit != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, hit->second);
        return m_lru.front().surface.get();
    }
    const SDL_Color fg{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                       static_cast<Uint8>(color), static_cast<Uint8>(color >> 24)};
    SurfacePtr surface(TTF_RenderUTF8_Blended(font, utf8.c_str(), fg));
    if (!surface)
        return nullptr;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        if (!surface)
            return nullptr;
    }
    m_lru.push_front(Entry{key, std::move(surface)});
    m_index[key] = m_lru.begin();
    if (m_lru.size() > kCacheLines) {
        m_index.erase(m_lru.back().key);
        m_lru.pop_back();
    }
    return m_lru.front().surface.get();
}

}  // namespace raster
}  // namespace SOUI
