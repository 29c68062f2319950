// The raster target's font on Windows: the Chinese UI font of Chinese Windows, Microsoft
// YaHei, else SimSun, else another font of the system that draws Latin letters, digits and
// Chinese (under Wine, a CJK font of the desktop's), else one with Latin letters and digits.
#include "kit/sdl/sraster_render_target.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "sdl/system_fonts.h"
#include "sdl/ui_font_choice.h"

namespace SOUI {

namespace {

bool Exists(const std::string& file) {
    return plat::fs::Exists(plat::fs::Path(plat::Utf8ToWide(file)), false);
}

std::string ChooseFont() {
    const raster::SSystemFonts fonts = raster::WindowsSystemFonts();
    for (const char* name : {"msyh.ttc", "simsun.ttc"}) {
        const std::string file = fonts.folder + name;
        if (Exists(file))
            return file;
    }
    const std::string chosen = raster::ChooseUiFont(fonts.files);
    return chosen.empty() ? fonts.folder + "msyh.ttc" : chosen;
}

}  // namespace

const char* SRasterRenderFactory::DefaultFontFile() {
    static const std::string file = ChooseFont();
    return file.c_str();
}

}  // namespace SOUI
