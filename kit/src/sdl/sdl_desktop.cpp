/*
 * Implements the desktop interface on SDL. Every call first checks that it runs on the thread that
 * constructed the object, and returns false otherwise. Clipboard text is converted between wide
 * strings and UTF-8, and work areas come from SDL's usable bounds of a display.
 */
#include "sdl/sdl_desktop.h"

#include <SDL.h>

#include <vector>

#include "platform/text.h"

namespace SOUI::raster {

namespace {

plat::ScreenRect ToScreenRect(const SDL_Rect& r) {
    // SDL gives an origin and a size, while ScreenRect takes edges: x=10, w=100 gives left 10 and
    // right 110.
    return plat::ScreenRect{r.x, r.y, r.x + r.w, r.y + r.h};
}

bool UsableBounds(int display, plat::ScreenRect* area) {
    SDL_Rect usable;
    // An SDL error or a zero or negative size fails and leaves *area untouched.
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return false;
    *area = ToScreenRect(usable);
    return true;
}

}  // namespace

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
    // GetWorkArea always asks display 0.
    return OnOwnThread() && UsableBounds(0, area);
}

bool SSdlDesktop::GetWorkAreaNear(const plat::ScreenRect& rect, plat::ScreenRect* area) {
    if (!OnOwnThread())
        return false;
    const int count = SDL_GetNumVideoDisplays();
    std::vector<plat::ScreenRect> screens;
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        // One unreadable display fails the whole call, so indices from ScreenIndexNear always
        // match SDL's display numbers.
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            return false;
        screens.push_back(ToScreenRect(bounds));
    }
    return !screens.empty() &&
           UsableBounds(static_cast<int>(plat::ScreenIndexNear(screens, rect)), area);
}

}  // namespace SOUI::raster
