/*
 * Opens its own connection to the display and scans the root window's children from the top of the
 * stacking order down. It returns the first viewable child with exactly the given geometry, and
 * closes the connection before returning.
 */
#include "e2e/support/x_top_level.h"

#include <X11/Xlib.h>

namespace e2e {

unsigned long TopLevelWindowAt(const std::string& display, int left, int top, int width,
                               int height) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return 0;
    unsigned long found = 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        // Listed bottom first.
        for (unsigned int i = count; i-- > 0 && !found;) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
                a.x == left && a.y == top && a.width == width && a.height == height)
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

}  // namespace e2e
