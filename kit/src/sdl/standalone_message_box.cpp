#include "sdl/standalone_message_box.h"

#include <cstdlib>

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

}  // namespace

int ShowStandaloneMessageBox(const SStringW& text, const SStringW& caption, UINT type) {
    // X11 unless SDL is told otherwise: probing other drivers can stall.
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    SSdlOptions options;
    options.videoDriver = forced && *forced ? forced : "x11";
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
