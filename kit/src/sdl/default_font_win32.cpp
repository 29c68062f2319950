// The raster target's font on Windows: the Chinese UI font of Chinese Windows, Microsoft
// YaHei, else SimSun, else another font of the system with Chinese glyphs (under Wine, the
// desktop's CJK font it lists), else any font the system has.
#include <SDL_ttf.h>

#include "kit/sdl/sraster_render_target.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sdl/system_fonts.h"

namespace SOUI {

namespace {

bool Exists(const std::string& file) {
    return plat::fs::Exists(plat::fs::Path(plat::Utf8ToWide(file)), false);
}

// Whether the font opens, and with glyphs of common Chinese characters when `chinese`.
bool Usable(const std::string& file, bool chinese) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), 12);
    if (!font)
        return false;
    const bool ok = !chinese || (TTF_GlyphIsProvided32(font, 0x4E2D) &&  // 中
                                 TTF_GlyphIsProvided32(font, 0x6587) &&  // 文
                                 TTF_GlyphIsProvided32(font, 0x767B));   // 登
    TTF_CloseFont(font);
    return ok;
}

std::string ChooseFont() {
    const raster::SSystemFonts fonts = raster::WindowsSystemFonts();
    for (const char* name : {"msyh.ttc", "simsun.ttc"}) {
        const std::string file = fonts.folder + name;
        if (Exists(file))
            return file;
    }
    if (TTF_Init() != 0)
        return fonts.folder + "msyh.ttc";
    std::string chosen;
    for (const bool chinese : {true, false}) {
        for (const std::string& file : fonts.files)
            if (Usable(file, chinese)) {
                chosen = file;
                break;
            }
        if (!chosen.empty())
            break;
    }
    TTF_Quit();
    return chosen.empty() ? fonts.folder + "msyh.ttc" : chosen;
}

}  // namespace

const char* SRasterRenderFactory::DefaultFontFile() {
    static const std::string file = ChooseFont();
    return file.c_str();
}

}  // namespace SOUI
