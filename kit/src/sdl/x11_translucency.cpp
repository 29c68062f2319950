/*
 * Answers X11 questions about an SDL window: whether a compositor runs and an ARGB visual exists,
 * how to cut its shape, and its depth. Each function first gets the Display and X window through
 * the shared helper and returns 0 or false when the window is not on X11.
 */
#include "sdl/x11_translucency.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <string>

namespace SOUI {
namespace raster {

namespace {

// Fills the outputs only when it returns true.
bool X11Info(SDL_Window* window, Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

}  // namespace

unsigned long X11CompositingArgbVisual(SDL_Window* window) {
    Display* dpy = nullptr;
    ::Window xwin = 0;
    if (!X11Info(window, &dpy, &xwin))
        return 0;
    const int screen = DefaultScreen(dpy);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    const Atom cm = XInternAtom(dpy, name.c_str(), False);
    XVisualInfo vi{};
    // Both conditions are needed: a compositor owning the per-screen selection (screen 0 asks for
    // _NET_WM_CM_S0), and a 32-bit TrueColor visual on that screen.
    if (XGetSelectionOwner(dpy, cm) != None && XMatchVisualInfo(dpy, screen, 32, TrueColor, &vi))
        return vi.visualid;
    return 0;
}

bool X11ShapeWindow(SDL_Window* window, const CRect& rc) {
    Display* dpy = nullptr;
    ::Window xwin = 0;
    int event = 0, error = 0;
    if (!X11Info(window, &dpy, &xwin) || !XShapeQueryExtension(dpy, &event, &error))
        return false;
    // The rectangle is narrowed to X's 16-bit fields. ShapeSet replaces the bounding shape with
    // this one rectangle instead of adding it to the existing shape.
    XRectangle r{static_cast<short>(rc.left), static_cast<short>(rc.top),
                 static_cast<unsigned short>(rc.Width()), static_cast<unsigned short>(rc.Height())};
    XShapeCombineRectangles(dpy, xwin, ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
    XFlush(dpy);
    return true;
}

int X11WindowDepth(SDL_Window* window) {
    Display* dpy = nullptr;
    ::Window xwin = 0;
    XWindowAttributes attrs{};
    if (!X11Info(window, &dpy, &xwin) || !XGetWindowAttributes(dpy, xwin, &attrs))
        return 0;
    return attrs.depth;
}

}  // namespace raster
}  // namespace SOUI
