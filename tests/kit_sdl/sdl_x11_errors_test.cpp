// A request naming a window that is already gone must not end the program.
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include "kit/sdl/ssdl_backend.h"
#include "window_support/xvfb_display.h"

namespace {

TEST(X11Errors, ARequestToAVanishedWindowDoesNotEndTheProcess) {
    if (sdl_test::EnsureDisplay().empty())
        GTEST_SKIP() << "no display and no Xvfb";
    SOUI::SSdlOptions options;
    options.videoDriver = "x11";
    options.offscreenFallback = false;
    SOUI::SSdlBackend sdl(options);
    ASSERT_TRUE(sdl.HasDisplay());

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(display, gone, False, NoEventMask, &event);
    XSync(display, False);  // Xlib's own handler would end the process here.

    // The connection still answers.
    const Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    EXPECT_NE(other, 0u);
    XDestroyWindow(display, other);
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace
