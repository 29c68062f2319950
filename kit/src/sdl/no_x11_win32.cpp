// What the raster backend asks of X11, on Windows, where there is none: the tray is Windows'
// own (system_tray_win32.cpp), translucent windows the desktop does not blend are cut to their
// opaque part by a window region, and the keyboard focus is asked of Windows.
#include <SDL.h>

#include "sdl/layered_window.h"
#include "sdl/x11_errors.h"
#include "sdl/x11_stacking.h"
#include "sdl/x11_translucency.h"
#include "sdl/x11_tray.h"

namespace SOUI {
namespace raster {

void X11TolerateVanishedWindows() {}

unsigned long X11CompositingArgbVisual(SDL_Window*) {
    return 0;
}

// The cut of a translucent window the desktop does not blend: a window region.
bool X11ShapeWindow(SDL_Window* window, const CRect& rc) {
    return SetWindowRegion(window, rc.left, rc.top, rc.right, rc.bottom);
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
void SX11Tray::ShowPending() {}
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
