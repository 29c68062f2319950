/*
 * Measures, wraps, ellipsizes and draws lines of text with SDL_ttf from one font file, opened on
 * first use or ahead of time on a thread. Every public entry calls Ready first, which joins that
 * thread. Open fonts are cached in m_fonts by face, script and size/style key. Face 0 is the main
 * file, and faces 1..n are fallback faces that FaceFor finds per character through an
 * IFontFallback. Runs splits a line by face and script: a line using only face 0 is measured and
 * rendered directly, while other lines are built run by run. RenderLine keeps finished surfaces in
 * an LRU list indexed by m_index.
 */
#include "sdl/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/text.h"
#include "sdl/mapped_file.h"
#include "sdl/ttf_library_lock.h"

namespace SOUI {
namespace raster {

namespace {

// RenderLine keeps at most this many surfaces; adding one more drops the least recently used.
constexpr size_t kCacheLines = 512;
constexpr wchar_t kEllipsis[] = L"...";

enum Script { kScriptLtr = 0, kScriptHebrew = 1, kScriptArabic = 2 };

// The right-to-left scripts a fallback run is shaped as.
int ScriptOf(uint32_t ch) {
    if ((ch >= 0x0590 && ch <= 0x05FF) || (ch >= 0xFB1D && ch <= 0xFB4F))
        return kScriptHebrew;
    if ((ch >= 0x0600 && ch <= 0x06FF) || (ch >= 0x0750 && ch <= 0x077F) ||
        (ch >= 0x08A0 && ch <= 0x08FF) || (ch >= 0xFB50 && ch <= 0xFDFF) ||
        (ch >= 0xFE70 && ch <= 0xFEFF))
        return kScriptArabic;
    // Every other character, including other right-to-left scripts, is shaped left to right.
    return kScriptLtr;
}

// Face goes in bits 32 and up, script in bits 24–31 and the key below them. For example, face 2,
// Arabic, key 192 gives (2<<32)|(2<<24)|192. The largest key, 400<<4|15 = 6415, stays below bit
// 24.
long long FontId(int face, int script, int key) {
    return (static_cast<long long>(face) << 32) | (static_cast<long long>(script) << 24) | key;
}

// The code point at s[i] and how many wchar_t it takes (UTF-16 pairs where wchar_t is 16 bits).
uint32_t CodePointAt(const std::wstring& s, size_t i, size_t* len) {
    const uint32_t ch = static_cast<uint32_t>(s[i]);
    *len = 1;
    // Example: the units D83D DE00 give 0x10000 + (0x3D<<10) + 0x200 = 0x1F600 with len 2. An
    // unpaired high half is returned as itself with len 1.
    if (sizeof(wchar_t) == 2 && ch >= 0xD800 && ch <= 0xDBFF && i + 1 < s.size()) {
        const uint32_t low = static_cast<uint32_t>(s[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            *len = 2;
            return 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return ch;
}

// Whether i is inside a UTF-16 pair (a cut there would split a character).
bool InsidePair(const std::wstring& s, size_t i) {
    // True only when s[i] is a low half and s[i-1] a high half. The cut searches step back while
    // this holds.
    return sizeof(wchar_t) == 2 && i > 0 && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF &&
           s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
}

int FontKey(const SFontDesc& font) {
    // A size of zero or less becomes 12, then the size is clamped to 1..400 and shifted past four
    // style bits. For example, 14 bold italic gives 224|1|2 = 227, and Font recovers 14 as key >>
    // 4.
    const int size = std::clamp(font.size > 0 ? font.size : 12, 1, 400);
    return (size << 4) | (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0) |
           (font.strike ? 8 : 0);
}

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

// Ideographs, kana, hangul and the full-width forms: a line may break between any two.
bool IsCjk(wchar_t ch) {
    // Tests single wchar_t units, so characters outside the basic plane are never treated as CJK.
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
    // Skipping leading blanks means the line is never broken where only blanks precede. Example:
    // rest "hello world" with fit 8 is scanned from p = 8 down and stops at the blank at 5, giving
    // "hello". Callers pass fit < rest.size(), so rest[fit] exists.
    size_t lead = 0;
    while (lead < rest.size() && IsBlank(rest[lead]))
        ++lead;
    for (size_t p = fit; p > lead; --p) {
        if (IsBlank(rest[p]))
            return p;
        // Breaks next to CJK text unless the character at p is closing punctuation, which would
        // otherwise start the next line.
        if ((IsCjk(rest[p - 1]) || IsCjk(rest[p])) && !IsClosing(rest[p]))
            return p;
    }
    // With no break point, the line is cut at fit, inside a word.
    return fit;
}

}  // namespace

void STextRenderer::SurfaceDeleter::operator()(SDL_Surface* s) const {
    SDL_FreeSurface(s);
}

STextRenderer::SurfacePtr STextRenderer::Rendered(TTF_Font* font, const std::string& utf8,
                                                  const SDL_Color& color) {
    // Every surface is brought to ARGB8888 so cached lines share one format. A failed render or
    // conversion gives null.
    SurfacePtr surface(TTF_RenderUTF8_Blended(font, utf8.c_str(), color));
    if (surface && surface->format->format != SDL_PIXELFORMAT_ARGB8888)
        surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    return surface;
}

STextRenderer::SurfacePtr STextRenderer::Composed(const std::vector<Run>& runs,
                                                  const SFontDesc& desc, const SDL_Color& color) {
    // The line takes the main font's height. Each run's top is the main ascent minus the run
    // font's ascent, so the baselines line up.
    TTF_Font* main = Font(desc);
    std::vector<std::pair<SurfacePtr, int>> parts;  // each run and its top
    int width = 0;
    for (const Run& run : runs) {
        TTF_Font* font = Font(desc, run.face, run.script);
        if (!font)
            continue;
        SurfacePtr part = Rendered(font, plat::WideToUtf8(run.text), color);
        if (!part)
            continue;
        width += part->w;
        // On the main font's baseline.
        parts.emplace_back(std::move(part), TTF_FontAscent(main) - TTF_FontAscent(font));
    }
    // Every run either had no font or failed to render.
    if (width <= 0)
        return nullptr;
    SurfacePtr line(SDL_CreateRGBSurfaceWithFormat(0, width, TTF_FontHeight(main), 32,
                                                   SDL_PIXELFORMAT_ARGB8888));
    if (!line)
        return nullptr;
    // The line starts fully transparent, so areas no run covers stay transparent.
    SDL_FillRect(line.get(), nullptr, 0);
    int x = 0;
    for (auto& [part, top] : parts) {
        // Copied as they are: the runs lie side by side and keep their straight alpha.
        SDL_SetSurfaceBlendMode(part.get(), SDL_BLENDMODE_NONE);
        // A negative top from a fallback with a taller ascent is clipped by the blit.
        SDL_Rect at{x, top, part->w, part->h};
        SDL_BlitSurface(part.get(), nullptr, line.get(), &at);
        x += part->w;
    }
    return line;
}

STextRenderer::STextRenderer(std::string fontFile) : m_file(std::move(fontFile)) {}

STextRenderer::~STextRenderer() {
    // Joins the opener first, so the thread is not using fonts while they close. m_index goes
    // before m_lru because it holds iterators into the list.
    if (m_opener.joinable())
        m_opener.join();
    m_index.clear();
    m_lru.clear();
    {
        const std::lock_guard<std::mutex> library(TtfLibraryLock());
        for (auto& [key, font] : m_fonts)
            if (font)
                TTF_CloseFont(font);
        m_fonts.clear();
        // Calls TTF_Quit only if this renderer's TTF_Init succeeded, keeping SDL_ttf's init count
        // balanced.
        if (m_ttf)
            TTF_Quit();
    }
    // Unmapped last, because face 0 fonts opened from memory read from the mapping until they are
    // closed.
    UnmapFile(m_mapped, m_mappedSize);
}

void STextRenderer::OpenInBackground(std::vector<SFontDesc> sizes) {
    // Only the first of OpenInBackground and Ready opens anything. m_started is set before the
    // thread starts.
    if (m_started)
        return;
    m_started = true;
    // Nothing else touches the renderer until Ready joins the thread.
    m_opener = std::thread([this, sizes = std::move(sizes)] {
        Open(sizes);
        // SDL's per-thread data (its error text) goes with the thread, as with SDL's own threads.
        SDL_TLSCleanup();
    });
}

void STextRenderer::Ready() {
    // If a background open was started, joining it is enough; otherwise the font opens here with
    // no sizes preloaded.
    if (m_opener.joinable())
        m_opener.join();
    if (m_started)
        return;
    m_started = true;
    Open({});
}

void STextRenderer::Open(const std::vector<SFontDesc>& sizes) {
    {
        const std::lock_guard<std::mutex> library(TtfLibraryLock());
        // If init fails, m_ttf and m_ok stay false, so Font always returns null and measurements
        // fall back to zero or desc.size.
        if (TTF_Init() != 0)
            return;
    }
    m_ttf = true;
    // If mapping fails, m_mapped is null and OpenSize opens face 0 by path.
    m_mapped = MapFileReadOnly(m_file, &m_mappedSize);
    // The font must open at all; other sizes are opened as they are asked for.
    if (TTF_Font* probe = OpenSize(0, 12)) {
        // The probe is stored under the id of a default SFontDesc with face 0. Only when it opens
        // is m_ok set, and later Font calls depend on m_ok.
        m_fonts[FontId(0, kScriptLtr, FontKey(SFontDesc()))] = probe;
        m_ok = true;
    }
    for (const SFontDesc& desc : sizes)
        Font(desc);
}

TTF_Font* STextRenderer::OpenSize(int face, int size) const {
    const std::lock_guard<std::mutex> library(TtfLibraryLock());
    if (face > 0) {
        // Face k refers to m_faces[k - 1], opened at its index within a collection file.
        const SFontFace& f = m_faces[static_cast<size_t>(face - 1)];
        return TTF_OpenFontIndex(f.file.c_str(), size, f.index);
    }
    if (!m_mapped)
        return TTF_OpenFontIndex(m_file.c_str(), size, 0);
    // Each size gets its own RWops over the shared mapping. freesrc 1 hands the RWops to the font,
    // which closes it.
    SDL_RWops* rw = SDL_RWFromConstMem(m_mapped, static_cast<int>(m_mappedSize));
    return rw ? TTF_OpenFontIndexRW(rw, 1, size, 0) : nullptr;
}

TTF_Font* STextRenderer::Font(const SFontDesc& desc, int face, int script) {
    if (!m_ok)
        return nullptr;
    const int key = FontKey(desc);
    const long long id = FontId(face, script, key);
    const auto it = m_fonts.find(id);
    if (it != m_fonts.end())
        return it->second;
    // key >> 4 is the clamped size that FontKey packed.
    TTF_Font* font = OpenSize(face, key >> 4);
    m_fonts[id] = font;  // a face that does not open is not tried again
    if (!font)
        return nullptr;
    // Style and direction are set once, when the font opens. Every style combination has its own
    // key, so a cached font never needs them changed.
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
    if (script != kScriptLtr) {
        // Without HarfBuzz these fail and the run is drawn as it is.
        TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
        TTF_SetFontScriptName(font, script == kScriptHebrew ? "Hebr" : "Arab");
    }
    return font;
}

void STextRenderer::SetFallback(std::unique_ptr<IFontFallback> fallback) {
    // Ready comes first, so the opener thread is finished. Marking the fallback as asked stops
    // FaceFor from creating the system fallback, and clearing m_faceOf drops answers from the old
    // fallback. m_faces is kept.
    Ready();
    m_fallback = std::move(fallback);
    m_fallbackAsked = true;
    m_faceOf.clear();
}

int STextRenderer::FaceFor(uint32_t ch, const SFontDesc& desc) {
    TTF_Font* main = Font(desc);
    // Control characters (a tab in a log line) have no glyph anywhere: not worth asking.
    if (!main || ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || TTF_GlyphIsProvided32(main, ch))
        return 0;
    // The memo is per character only, and zero is stored too. A character checked with one desc
    // gets the same answer for every size and style.
    const auto known = m_faceOf.find(ch);
    if (known != m_faceOf.end())
        return known->second;
    int face = 0;
    // A fallback found for another character may have it too.
    for (size_t k = 1; k <= m_faces.size() && face == 0; ++k) {
        TTF_Font* f = Font(desc, static_cast<int>(k));
        if (f && TTF_GlyphIsProvided32(f, ch))
            face = static_cast<int>(k);
    }
    // The fallback is created once, on the first character that no main or known face covers.
    if (face == 0) {
        if (!m_fallbackAsked) {
            m_fallback = CreateSystemFontFallback();
            m_fallbackAsked = true;
        }
        const SFontFace found = m_fallback ? m_fallback->FaceFor(ch, m_file) : SFontFace();
        const bool known = std::any_of(m_faces.begin(), m_faces.end(), [&](const SFontFace& f) {
            return f.file == found.file && f.index == found.index;
        });
        // A face already in m_faces was tried above and lacks the glyph, so it is not added twice.
        // A new face is kept even when it turns out not to have this glyph.
        if (!found.empty() && !known) {
            m_faces.push_back(found);
            TTF_Font* f = Font(desc, static_cast<int>(m_faces.size()));
            if (f && TTF_GlyphIsProvided32(f, ch))
                face = static_cast<int>(m_faces.size());
        }
    }
    m_faceOf[ch] = face;
    return face;
}

std::vector<STextRenderer::Run> STextRenderer::Runs(const std::wstring& line,
                                                    const SFontDesc& desc) {
    struct Piece {
        int face;
        int script;
        size_t at;
        size_t len;
    };
    std::vector<Piece> pieces;
    // Every piece gets its own face lookup. Face 0 pieces are always left to right.
    bool plain = true;
    for (size_t i = 0; i < line.size();) {
        size_t len = 1;
        const uint32_t ch = CodePointAt(line, i, &len);
        const int face = FaceFor(ch, desc);
        pieces.push_back(Piece{face, face ? ScriptOf(ch) : kScriptLtr, i, len});
        plain = plain && face == 0;
        i += len;
    }
    // Any line made only of face 0 pieces becomes one run holding the whole line.
    if (plain)
        return {Run{0, kScriptLtr, line}};
    // Blanks between two pieces of one fallback run belong to it (words of one script).
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        // Only spaces count here, not tabs. Spaces at the first or last piece are never
        // reassigned.
        if (line[pieces[i].at] != L' ')
            continue;
        size_t next = i + 1;
        while (next < pieces.size() && line[pieces[next].at] == L' ')
            ++next;
        const Piece& before = pieces[i - 1];
        // Example: a Hebrew word, a space, then another Hebrew word from the same face become one
        // right-to-left run with the space inside.
        if (next < pieces.size() && before.face != 0 && pieces[next].face == before.face &&
            pieces[next].script == before.script)
            for (size_t k = i; k < next; ++k) {
                pieces[k].face = before.face;
                pieces[k].script = before.script;
            }
        // Jumps past the blank stretch; the loop's increment lands on next.
        i = next - 1;
    }
    std::vector<Run> runs;
    // Adjacent pieces with equal face and script merge into one run's text.
    for (const Piece& p : pieces) {
        if (runs.empty() || runs.back().face != p.face || runs.back().script != p.script)
            runs.push_back(Run{p.face, p.script, std::wstring()});
        runs.back().text.append(line, p.at, p.len);
    }
    return runs;
}

int STextRenderer::LineWidth(const std::wstring& line, const SFontDesc& desc) {
    Ready();
    if (!Font(desc) || line.empty())
        return 0;
    int width = 0;
    for (const Run& run : Runs(line, desc)) {
        TTF_Font* font = Font(desc, run.face, run.script);
        int w = 0;
        int h = 0;
        // A run whose font is missing or fails to measure adds nothing.
        if (font && TTF_SizeUTF8(font, plat::WideToUtf8(run.text).c_str(), &w, &h) == 0)
            width += w;
    }
    return width;
}

std::wstring STextRenderer::Ellipsize(const std::wstring& line, int width, const SFontDesc& desc) {
    Ready();
    // Reaching the search means the whole line does not fit, so hi starts one short of the full
    // length.
    if (line.empty() || LineWidth(line, desc) <= width)
        return line;
    auto shown = [&](size_t n) {
        std::wstring cut = line.substr(0, n);
        while (!cut.empty() && IsBlank(cut.back()))
            cut.pop_back();
        return cut + kEllipsis;
    };
    // The longest beginning that fits with the dots (none: the dots alone).
    size_t lo = 0;
    // The search assumes the shown width grows with n. If nothing fits, lo ends at 0 and the
    // result is the dots alone, even when they are wider than width.
    size_t hi = line.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (LineWidth(shown(mid), desc) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Stepping back keeps the cut from splitting a surrogate pair.
    while (InsidePair(line, lo))
        --lo;
    return shown(lo);
}

size_t STextRenderer::FitCount(const std::wstring& text, int width, const SFontDesc& desc) {
    // Does not call Ready; Lines, its caller here, already has.
    if (text.empty())
        return 0;
    const std::vector<Run> runs = Runs(text, desc);
    if (IsPlain(runs)) {
        int extent = 0;
        int count = 0;
        // On failure the whole text is taken as fitting; otherwise the count can be 0.
        if (TTF_MeasureUTF8(Font(desc), plat::WideToUtf8(text).c_str(), width, &extent, &count) !=
            0)
            return text.size();
        return static_cast<size_t>(std::max(count, 0));
    }
    // Mixed text is searched by prefix length, and each step re-splits and re-measures the prefix.
    size_t lo = 0;
    size_t hi = text.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (LineWidth(text.substr(0, mid), desc) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    while (InsidePair(text, lo))
        --lo;
    return lo;
}

int STextRenderer::LineHeight(const SFontDesc& desc) {
    Ready();
    TTF_Font* font = Font(desc);
    // Without a font, the requested size is used, at least 1.
    return font ? TTF_FontHeight(font) : std::max(1, desc.size);
}

int STextRenderer::LineSkip(const SFontDesc& desc) {
    Ready();
    TTF_Font* font = Font(desc);
    // The skip is never less than the font's height, so lines do not overlap.
    return font ? std::max(TTF_FontLineSkip(font), TTF_FontHeight(font)) : std::max(1, desc.size);
}

// Checks the main font only; CanDraw also accepts a fallback face.
bool STextRenderer::HasGlyph(const SFontDesc& desc, uint32_t ch) {
    Ready();
    TTF_Font* font = Font(desc);
    return font && TTF_GlyphIsProvided32(font, ch) != 0;
}

bool STextRenderer::CanDraw(const SFontDesc& desc, uint32_t ch) {
    Ready();
    return HasGlyph(desc, ch) || FaceFor(ch, desc) != 0;
}

std::vector<std::wstring> STextRenderer::Lines(const SStringW& text, UINT format, int width,
                                               const SFontDesc& desc) {
    Ready();
    std::vector<std::wstring> paragraphs;
    const std::wstring& s = text.str();
    // Single-line text has its CR and LF removed, joining the parts with no separator.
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
    // A trailing newline leaves a last empty paragraph.
    paragraphs.push_back(cur);
    TTF_Font* font = Font(desc);
    // Paragraphs are returned unwrapped unless word break is asked for, width is positive and the
    // font opened.
    if (!(format & DT_WORDBREAK) || width <= 0 || !font)
        return paragraphs;

    std::vector<std::wstring> lines;
    for (std::wstring rest : paragraphs) {
        // An empty paragraph is kept as one empty line.
        if (rest.empty())
            lines.emplace_back();
        while (!rest.empty()) {
            // Taking at least one unit means every pass shortens rest, even when nothing fits.
            size_t fit = std::clamp<size_t>(FitCount(rest, width, desc), 1, rest.size());
            if (fit < rest.size())
                fit = WrapPoint(rest, fit);
            std::wstring line = rest.substr(0, fit);
            rest.erase(0, fit);
            // Blanks at a break are dropped from both sides of it.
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
    Ready();
    if (line.empty())
        return nullptr;
    TTF_Font* font = Font(desc);
    if (!font)
        return nullptr;
    const std::string utf8 = plat::WideToUtf8(line);
    // The 0x1f separators keep text, font key and colour from running together in the key.
    std::string key = utf8;
    key.push_back('\x1f');
    key += std::to_string(FontKey(desc));
    key.push_back('\x1f');
    key += std::to_string(color);
    const auto hit = m_index.find(key);
    // On a hit the entry moves to the front. The returned surface is owned by the cache and stays
    // valid until it is evicted or the renderer is destroyed.
    if (hit != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, hit->second);
        return m_lru.front().surface.get();
    }
    // Colour is read as 0xAARRGGBB, so 0xFF336699 gives r 0x33, g 0x66, b 0x99, a 0xFF.
    const SDL_Color fg{static_cast<Uint8>(color >> 16), static_cast<Uint8>(color >> 8),
                       static_cast<Uint8>(color), static_cast<Uint8>(color >> 24)};
    const std::vector<Run> runs = Runs(line, desc);
    SurfacePtr surface = IsPlain(runs) ? Rendered(font, utf8, fg) : Composed(runs, desc, fg);
    // Failed lines are not cached, so they are rendered again on each call.
    if (!surface)
        return nullptr;
    m_lru.push_front(Entry{key, std::move(surface)});
    m_index[key] = m_lru.begin();
    // The evicted key is erased from m_index before its entry is popped from the list.
    if (m_lru.size() > kCacheLines) {
        m_index.erase(m_lru.back().key);
        m_lru.pop_back();
    }
    return m_lru.front().surface.get();
}

}  // namespace raster
}  // namespace SOUI
