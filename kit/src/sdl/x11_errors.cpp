/*
 * Installs a process-wide Xlib error handler that counts and swallows BadWindow and BadDrawable
 * errors and hands every other error to the handler it replaced.
 */
#include "sdl/x11_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace SOUI {
namespace raster {

namespace {

XErrorHandler g_previous = nullptr;
std::atomic<unsigned long> g_ignored{0};

int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        g_ignored.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void X11TolerateVanishedWindows() {
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    const XErrorHandler previous = XSetErrorHandler(&OnXError);
    // On a second call, this handler would otherwise be saved as its own predecessor and would
    // call itself endlessly on any other error.
    if (previous != &OnXError)
        g_previous = previous;
}

}  // namespace raster
}  // namespace SOUI
