// Screenshots for the smoke road under Wine, from the Linux side:
//   shot_tool grab <display> <png>         the X screen as a person sees it
//   shot_tool compare <png> <golden png> <tolerance> <max share of pixels off, in %>
//   shot_tool dark <png> <max share of near-black pixels, in %> [left top right bottom]
//   shot_tool wm-state <display>           marks mapped top-level windows as a window manager
//                                          would, until the X server ends
// compare: the images have the same size and at most that share of pixels differs from the
// golden one by more than the tolerance in a channel. dark: a window drawn solid black fails
// (within the rectangle, when given, cut to the image).
// Each prints what it measured; exit 0 when it holds, 1 when not, 2 on a bad argument or file.
// wm-state: Wine hides a window only once a window manager has set WM_STATE on it, and waits
// up to 2 s for that on an X server without one; this sets it (normal while mapped, removed
// when unmapped) and does nothing else a window manager does: no reparenting, placing or focus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/support/screen_grab.h"
#include "kit/sdl/ssdl_image.h"

namespace {

int Compare(const std::string& path, const std::string& golden, int tolerance, double maxShare) {
    SOUI::SAutoRefPtr<SOUI::SBitmap> shot = SOUI::LoadImageFile(path);
    SOUI::SAutoRefPtr<SOUI::SBitmap> want = SOUI::LoadImageFile(golden);
    if (!shot || !want) {
        std::fprintf(stderr, "cannot read %s\n", shot ? golden.c_str() : path.c_str());
        return 2;
    }
    if (shot->Width() != want->Width() || shot->Height() != want->Height()) {
        std::printf("%s: size %dx%d, golden %dx%d\n", path.c_str(), shot->Width(), shot->Height(),
                    want->Width(), want->Height());
        return 1;
    }
    long off = 0;
    for (int y = 0; y < shot->Height(); ++y)
        for (int x = 0; x < shot->Width(); ++x) {
            const uint32_t a = shot->GetPixel(x, y);
            const uint32_t b = want->GetPixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ++off;
                    break;
                }
            }
        }
    const double share = 100.0 * off / (static_cast<double>(shot->Width()) * shot->Height());
    std::printf("%s: %.2f%% of pixels off by more than %d from %s (at most %.2f%%)\n", path.c_str(),
                share, tolerance, golden.c_str(), maxShare);
    return share <= maxShare ? 0 : 1;
}

int Dark(const std::string& path, double maxShare, int left, int top, int right, int bottom) {
    SOUI::SAutoRefPtr<SOUI::SBitmap> shot = SOUI::LoadImageFile(path);
    if (!shot || shot->Width() == 0 || shot->Height() == 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, shot->Width());
    bottom = std::min(bottom, shot->Height());
    if (right <= left || bottom <= top) {
        std::fprintf(stderr, "%s: the rectangle lies outside\n", path.c_str());
        return 2;
    }
    long dark = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = shot->GetPixel(x, y);
            if (((p >> 16) & 0xFF) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16)
                ++dark;
        }
    const double share = 100.0 * dark / (static_cast<double>(right - left) * (bottom - top));
    std::printf("%s: %.2f%% near-black (at most %.2f%%)\n", path.c_str(), share, maxShare);
    return share <= maxShare ? 0 : 1;
}

int KeepWmState(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) {
        std::fprintf(stderr, "cannot open display %s\n", display.c_str());
        return 2;
    }
    // A window may be gone before its state is set; the server's end ends this.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSetIOErrorHandler([](Display*) -> int { std::_Exit(0); });
    const Window root = DefaultRootWindow(x);
    const Atom wmState = XInternAtom(x, "WM_STATE", False);
    const auto setNormal = [&](Window window) {
        const long state[2] = {NormalState, None};
        XChangeProperty(x, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
    };
    XSelectInput(x, root, SubstructureNotifyMask);
    // Windows mapped before this listened.
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x, children[i], &a) && a.map_state != IsUnmapped &&
                !a.override_redirect)
                setNormal(children[i]);
        }
        if (children)
            XFree(children);
    }
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect)
            setNormal(event.xmap.window);
        else if (event.type == UnmapNotify)
            XDeleteProperty(x, event.xunmap.window, wmState);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "grab" && argc == 4)
        return e2e::GrabScreen(argv[2], argv[3]) ? 0 : 2;
    if (verb == "compare" && argc == 6)
        return Compare(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]));
    if (verb == "dark" && argc == 4)
        return Dark(argv[2], std::atof(argv[3]), 0, 0, 1 << 20, 1 << 20);
    if (verb == "dark" && argc == 8)
        return Dark(argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    std::atoi(argv[6]), std::atoi(argv[7]));
    if (verb == "wm-state" && argc == 3)
        return KeepWmState(argv[2]);
    std::fputs(
        "usage: shot_tool grab <display> <png> | compare <png> <golden> <tolerance> <max %>"
        " | dark <png> <max %> [left top right bottom] | wm-state <display>\n",
        stderr);
    return 2;
}
