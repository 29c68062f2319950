#include "sdl/standalone_message_box.h"

#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "kit/sdl/ssdl_backend.h"
#include "kit/smessage_box.h"

namespace SOUI {
namespace raster {

namespace {

// Button texts while the program's translator is not loaded yet.
const char kButtonTexts[] =
    "<language name=\"kit\"><context name=\"messagebox\">"
    "<message><source>ok</source><translation>确定</translation></message>"
    "<message><source>cancel</source><translation>取消</translation></message>"
    "<message><source>retry</source><translation>重试</translation></message>"
    "</context></language>";

// X11 unless SDL is told otherwise: probing other drivers can stall. On Windows the kit reads
// nothing of the environment: SDL's own choice, its Windows driver (the programs clear SDL's
// variables at their start; a test may still name another driver).
std::string VideoDriver() {
#ifdef _WIN32
    return std::string();
#else
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    return forced && *forced ? forced : "x11";
#endif
}

}  // namespace

int ShowStandaloneMessageBox(const SStringW& text, const SStringW& caption, UINT type) {
    SSdlOptions options;
    options.videoDriver = VideoDriver();
    options.offscreenFallback = false;
    SSdlBackend sdl(options);
    if (!sdl.IsOk() || !sdl.HasDisplay())
        return 0;
    SApplication app(sdl.GetRenderFactory());
    sdl.Attach(app);
    pugi::xml_document doc;
    if (doc.load_string(kButtonTexts)) {
        std::unique_ptr<SLang> lang = app.GetTranslator().CreateLang();
        if (lang->Load(doc.document_element()))
            app.GetTranslator().InstallLang(std::move(lang));
    }
    const int id = SMessageBox(0, text.c_str(), caption.c_str(), type);
    sdl.Detach();
    return id;
}

}  // namespace raster
}  // namespace SOUI
