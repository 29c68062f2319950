/*
 * Opens its own connection to the display and creates a full-screen white window at the origin,
 * then raises and maps it. XSync makes the server handle this before the constructor returns. The
 * destructor releases the window and the connection only when the display opened.
 */
#include "e2e/support/other_window.h"

#include <X11/Xlib.h>

namespace e2e {

OtherProgramsWindow::OtherProgramsWindow(const std::string& display) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy)
        return;
    m_display = dpy;
    const int screen = DefaultScreen(dpy);
    m_window = XCreateSimpleWindow(
        dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(DisplayWidth(dpy, screen)),
        static_cast<unsigned>(DisplayHeight(dpy, screen)), 0, 0, WhitePixel(dpy, screen));
    XMapRaised(dpy, m_window);
    XSync(dpy, False);
}

OtherProgramsWindow::~OtherProgramsWindow() {
    auto* dpy = static_cast<Display*>(m_display);
    if (!dpy)
        return;
    if (m_window)
        XDestroyWindow(dpy, m_window);
    XCloseDisplay(dpy);
}

}  // namespace e2e
