#include "sdl/sdl_desktop.h"

#include <SDL.h>

#include "platform/text.h"

namespace SOUI::raster {

bool SSdlDesktop::SetClipboardText(const std::wstring& text) {
    return OnOwnThread() && SDL_SetClipboardText(plat::WideToUtf8(text).c_str()) == 0;
}

bool SSdlDesktop::GetClipboardText(std::wstring* text) {
    if (!OnOwnThread())
        return false;
    char* utf8 = SDL_GetClipboardText();  // "" when empty, null only when out of memory
    if (!utf8)
        return false;
    *text = plat::Utf8ToWide(utf8);
    SDL_free(utf8);
    return true;
}

bool SSdlDesktop::GetWorkArea(plat::ScreenRect* area) {
    SDL_Rect usable;
    if (!OnOwnThread() || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 ||
        usable.h <= 0)
        return false;
    *area = plat::ScreenRect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return true;
}

}  // namespace SOUI::raster
