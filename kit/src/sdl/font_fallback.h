// Where text finds the characters its font has no glyph for (emoji, Hebrew, Arabic, other
// scripts): another installed font that has them. On Linux fontconfig is asked; a build
// without it (Windows, until a twin asks Windows' own fonts) finds none, and such characters
// keep the main font's empty box.
//
//   std::unique_ptr<IFontFallback> fallback = CreateSystemFontFallback();
//   if (fallback) { SFontFace face = fallback->FaceFor(0x1F600, mainFile); ... }
#pragma once

#include <memory>
#include <string>

namespace SOUI {
namespace raster {

// A font file and the face inside it (collections hold several).
struct SFontFace {
    std::string file;
    int index = 0;
    bool empty() const { return file.empty(); }
};

class IFontFallback {
public:
    virtual ~IFontFallback() = default;
    // An outline font with a glyph for ch other than the file `except`; empty when none is
    // installed. May be slow (the first call loads the system's font list): callers cache.
    virtual SFontFace FaceFor(char32_t ch, const std::string& except) = 0;
};

// The system's font fallback; null where the build has none.
std::unique_ptr<IFontFallback> CreateSystemFontFallback();

}  // namespace raster
}  // namespace SOUI
