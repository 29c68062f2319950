// What the raster backend asks of X11, on Windows, where there is none. Stand-ins until the
// Win32 counterparts exist: no tray icons (the backend picks SNoTray for the "windows" driver),
// no per-pixel alpha (translucent windows are cut to their opaque part, or shown whole), and
// the keyboard focus as SDL last saw it.
#include <SDL.h>

#include "sdl/x11_errors.h"
#include "sdl/x11_focus.h"
#include "sdl/x11_stacking.h"
#include "sdl/x11_translucency.h"
#include "sdl/x11_tray.h"

namespace SOUI {
namespace raster {

void X11TolerateVanishedWindows() {}

bool X11HasInputFocus(SDL_Window* window) {
    return window && SDL_GetKeyboardFocus() == window;
}

unsigned long X11CompositingArgbVisual() {
    return 0;
}

bool X11ShapeWindow(SDL_Window*, const CRect&) {
    return false;
}

int X11WindowDepth(SDL_Window*) {
    return 0;
}

// The window system keeps owned windows above their owner itself.
bool X11RaiseWithoutFocus(SDL_Window*) {
    return false;
}

// Never made on Windows (there is no "x11" driver); defined for the backend's calls.
SX11Tray::SX11Tray(SApplication& app) : m_app(app) {}
SX11Tray::~SX11Tray() = default;
bool SX11Tray::IsAvailable() {
    return false;
}
void SX11Tray::ShowIcon(HWND, UINT) {}
void SX11Tray::RemoveIcon(HWND, UINT) {}
bool SX11Tray::OnEvent(const SDL_Event&) {
    return false;
}
SDL_Window* SX11Tray::IconWindow(HWND, UINT) const {
    return nullptr;
}
bool SX11Tray::IsDocked(HWND, UINT) const {
    return false;
}

}  // namespace raster
}  // namespace SOUI
