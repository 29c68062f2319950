#include "xvfb_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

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

XvfbDisplay::XvfbDisplay() {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    m_server = fork();
    if (m_server == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (m_server < 0 || number.empty()) {
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    m_name = ":" + number;
    XSetErrorHandler(IgnoreXError);
    m_display = XOpenDisplay(m_name.c_str());
    if (!m_display) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        throw std::runtime_error("cannot connect to Xvfb");
    }
    XSelectInput(Dpy(m_display), DefaultRootWindow(Dpy(m_display)), SubstructureNotifyMask);
}

XvfbDisplay::~XvfbDisplay() {
    if (m_display)
        XCloseDisplay(Dpy(m_display));
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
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
    if (XGetWindowProperty(dpy, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

bool XvfbDisplay::Painted(unsigned long window, int width, int height) {
    XImage* image = XGetImage(Dpy(m_display), window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool painted = false;
    for (int y = 0; y < height && !painted; y += 2)
        for (int x = 0; x < width && !painted; x += 2)
            painted = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return painted;
}

std::string XvfbDisplay::Content(const ShownWindow& window) {
    XImage* image =
        XGetImage(Dpy(m_display), window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::string bytes(image->data, static_cast<size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

bool XvfbDisplay::WaitSettled(const ShownWindow& window, std::chrono::milliseconds quiet,
                              std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string last = Content(window);
    Clock::time_point since = Clock::now();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string now = Content(window);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        } else if (Clock::now() - since >= quiet) {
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
                if (seen.count(w) || !XGetWindowAttributes(dpy, w, &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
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
        timeval wait{0, 1000};
        select(fd + 1, &read, nullptr, nullptr, &wait);
    }
    return std::nullopt;
}

}  // namespace bench
