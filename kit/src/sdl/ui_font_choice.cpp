/*
 * Picks a font file for UI text by opening each candidate at size 12 and asking SDL_ttf whether it
 * has glyphs for a few Latin letters, digits and Chinese characters. The whole choice runs under
 * the shared SDL_ttf lock, between its own TTF_Init and TTF_Quit.
 */
#include "sdl/ui_font_choice.h"

#include <mutex>

#include <SDL_ttf.h>

#include "sdl/ttf_library_lock.h"

namespace SOUI {
namespace raster {

namespace {

const Uint32 kLatin[] = {'A', 'Z', 'a', 'z', '0', '9'};
const Uint32 kChinese[] = {0x4E2D, 0x6587, 0x767B};  // 中文登

template <size_t N>
bool Provides(TTF_Font* font, const Uint32 (&chars)[N]) {
    for (const Uint32 ch : chars)
        if (!TTF_GlyphIsProvided32(font, ch))
            return false;
    return true;
}

enum class Coverage { kNone, kLatin, kLatinAndChinese };

// A file that does not open counts as kNone, and Chinese is checked only after Latin passes, so a
// font with Chinese glyphs alone also counts as kNone.
Coverage CoverageOf(const std::string& file) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), 12);
    if (!font)
        return Coverage::kNone;
    Coverage coverage = Coverage::kNone;
    if (Provides(font, kLatin))
        coverage = Provides(font, kChinese) ? Coverage::kLatinAndChinese : Coverage::kLatin;
    TTF_CloseFont(font);
    return coverage;
}

}  // namespace

std::string ChooseUiFont(const std::vector<std::string>& files) {
    const std::lock_guard<std::mutex> library(TtfLibraryLock());
    if (TTF_Init() != 0)
        return std::string();
    std::string latinOnly;
    std::string chosen;
    // Stops at the first file with both kinds of glyph and otherwise remembers only the first
    // Latin-only file: {A: Latin, B: none, C: both} gives C, and {A: Latin, D: Latin} gives A.
    for (const std::string& file : files) {
        const Coverage coverage = CoverageOf(file);
        if (coverage == Coverage::kLatinAndChinese) {
            chosen = file;
            break;
        }
        if (coverage == Coverage::kLatin && latinOnly.empty())
            latinOnly = file;
    }
    TTF_Quit();
    return chosen.empty() ? latinOnly : chosen;
}

}  // namespace raster
}  // namespace SOUI
