// The font fallback of Linux desktops: fontconfig's list of installed fonts, sorted for a
// sans-serif face that covers the character.
#include "sdl/font_fallback.h"

#if defined(BRIMLA_HAVE_FONTCONFIG)

#include <fontconfig/fontconfig.h>

namespace SOUI {
namespace raster {

namespace {

// The fontconfig fallback loads the font configuration on the first FaceFor and keeps it until
// destruction. A failed load is remembered and never retried, so every later call returns an empty
// face.
class SFontconfigFallback : public IFontFallback {
public:
    ~SFontconfigFallback() override {
        if (m_config)
            FcConfigDestroy(m_config);
    }

    SFontFace FaceFor(char32_t ch, const std::string& except) override {
        if (!m_config && !m_failed) {
            m_config = FcInitLoadConfigAndFonts();
            m_failed = m_config == nullptr;
        }
        if (!m_config)
            return {};
        // The pattern asks for the character and a sans-serif family; substitution then adds the
        // configuration's rules and defaults before sorting.
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, static_cast<FcChar32>(ch));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // With trim off, every font comes back ordered by closeness. Fonts lacking the character
        // are not excluded, so Usable checks each one, and the first usable font wins.
        FcFontSet* fonts = FcFontSort(m_config, pattern, FcFalse, nullptr, &result);
        SFontFace found;
        for (int i = 0; fonts && i < fonts->nfont && found.empty(); ++i)
            found = Usable(fonts->fonts[i], static_cast<FcChar32>(ch), except);
        // found holds its own std::string of the path, so it stays valid after the set is
        // destroyed.
        if (fonts)
            FcFontSetDestroy(fonts);
        FcCharSetDestroy(wanted);
        FcPatternDestroy(pattern);
        return found;
    }

private:
    // The font's file when it is an outline font with the character.
    static SFontFace Usable(FcPattern* font, FcChar32 ch, const std::string& except) {
        FcCharSet* chars = nullptr;
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
            !FcCharSetHasChar(chars, ch))
            return {};
        // A font without the outline property is skipped as well.
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline)
            return {};  // bitmap strikes do not scale to the text's size
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            return {};
        // A missing index means the file's first face.
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        const std::string path(reinterpret_cast<const char*>(file));
        // except is compared as an exact string, so the same file under another spelling of its
        // path is not excluded.
        if (path == except)
            return {};
        return SFontFace{path, index};
    }

    FcConfig* m_config = nullptr;
    bool m_failed = false;
};

}  // namespace

// Each call makes a new instance with its own lazily loaded configuration.
std::unique_ptr<IFontFallback> CreateSystemFontFallback() {
    return std::make_unique<SFontconfigFallback>();
}

}  // namespace raster
}  // namespace SOUI

#else

namespace SOUI {
namespace raster {

// Without fontconfig there is no fallback, so callers must handle null.
std::unique_ptr<IFontFallback> CreateSystemFontFallback() {
    return nullptr;
}

}  // namespace raster
}  // namespace SOUI

#endif
