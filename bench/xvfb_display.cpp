/*
 * Watches the benchmark's own Xvfb through one Xlib connection. The constructor starts the server,
 * installs an error handler that ignores errors and listens for substructure changes on the root
 * window. WaitShown scans the root's top-level children and matches each on size, its _NET_WM_PID
 * owner and a paint check that reads bands of rows. WaitSettled then compares whole-window
 * snapshots every 20 ms until they stop changing. The display is kept as void* so the header needs
 * no Xlib; Dpy casts it back.
 */
#include "xvfb_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

namespace {

Display* Dpy(void* display) {
    return static_cast<Display*>(display);
}

// Windows come and go while they are looked at: a request on one that is gone is no fault.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

XvfbDisplay::XvfbDisplay(const std::string& logFile) : m_server(logFile) {
    if (!m_server.IsRunning())
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    // Installed before connecting: the handler is process-wide, and Xlib's default one would end
    // the process on a request about a vanished window.
    XSetErrorHandler(IgnoreXError);
    m_display = XOpenDisplay(Name().c_str());
    if (!m_display)
        throw std::runtime_error("cannot connect to Xvfb");
    // SubstructureNotify on the root brings map and unmap events of top-level windows, which wake
    // WaitShown's select.
    XSelectInput(Dpy(m_display), DefaultRootWindow(Dpy(m_display)), SubstructureNotifyMask);
}

XvfbDisplay::~XvfbDisplay() {
    if (m_display)
        XCloseDisplay(Dpy(m_display));
}

pid_t XvfbDisplay::WindowPid(unsigned long window) {
    Display* dpy = Dpy(m_display);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    // Asks for one CARDINAL item; Xlib hands format-32 data back as C longs, hence the unsigned
    // long read.
    if (XGetWindowProperty(dpy, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    // 0 when the window has no _NET_WM_PID, which matches no process that WaitShown is given.
    return pid;
}

bool XvfbDisplay::Painted(unsigned long window, int width, int height) {
    // Read a band of rows at a time, up to the first band that is not all the first pixel's
    // colour: a whole large window read at once takes the server several milliseconds, which
    // would count against the larger window and hold up the requests of the program timed.
    constexpr int kBandRows = 16;
    unsigned long first = 0;
    for (int top = 0; top < height; top += kBandRows) {
        // Example: a 600-row window is read as 37 bands of 16 rows and a last band of 8.
        const int rows = std::min(kBandRows, height - top);
        XImage* image = XGetImage(Dpy(m_display), window, 0, top, width, rows, AllPlanes, ZPixmap);
        // A failed read, e.g. of a window already gone, counts as not painted.
        if (!image)
            return false;
        if (top == 0)
            first = XGetPixel(image, 0, 0);
        bool painted = false;
        // Every second row and column is sampled, a quarter of the pixels, against the top-left
        // pixel's colour.
        for (int y = 0; y < rows && !painted; y += 2)
            for (int x = 0; x < width && !painted; x += 2)
                painted = XGetPixel(image, x, y) != first;
        XDestroyImage(image);
        if (painted)
            return true;
    }
    return false;
}

std::string XvfbDisplay::Content(const ShownWindow& window) {
    XImage* image =
        XGetImage(Dpy(m_display), window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    // Copies bytes_per_line times height, row padding included, so two snapshots compare byte for
    // byte.
    std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

bool XvfbDisplay::WaitSettled(const ShownWindow& window, std::chrono::milliseconds quiet,
                              std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // `since` marks the last change; e.g. a quiet of 300 ms at 20 ms polls needs about 15
    // unchanged polls in a row.
    std::string last = Content(window);
    Clock::time_point since = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string now = Content(window);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        } else if (Clock::now() - since >= quiet) {
            // A snapshot that stays empty (the read failed) does not count as settled.
            return !last.empty();
        }
    }
    return false;
}

std::optional<ShownWindow> XvfbDisplay::WaitShown(pid_t pid, int width, int height,
                                                  const std::set<unsigned long>& seen,
                                                  std::chrono::milliseconds timeout) {
    Display* dpy = Dpy(m_display);
    const Clock::time_point deadline = Clock::now() + timeout;
    const int fd = ConnectionNumber(dpy);
    while (Clock::now() < deadline) {
        // Map events only wake the scan; the scan looks at every top-level window.
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<ShownWindow> found;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                const Window w = children[i];
                XWindowAttributes attributes;
                // Windows in `seen` are skipped, so a caller can wait for a window other than
                // those it already has.
                if (seen.count(w) || !XGetWindowAttributes(dpy, w, &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                // The cheap checks come first; Painted, which reads pixels, runs only for a window
                // of the right size and process.
                if ((width && attributes.width != width) ||
                    (height && attributes.height != height) || WindowPid(w) != pid)
                    continue;
                if (Painted(w, attributes.width, attributes.height))
                    found = ShownWindow{w,
                                        attributes.x,
                                        attributes.y,
                                        attributes.width,
                                        attributes.height,
                                        Clock::now()};
            }
            if (children)
                XFree(children);
        }
        if (found)
            return found;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        // Waits at most 1 ms for X traffic before scanning again, so without events the scan
        // repeats about every millisecond.
        timeval wait{0, 1000};
        select(fd + 1, &read, nullptr, nullptr, &wait);
    }
    return std::nullopt;
}

}  // namespace bench
