/*
 * Gives the tests an X display and small X11 helpers. EnsureDisplay reuses a non-empty DISPLAY or
 * forks a private Xvfb, while PrivateDisplay always forks one; each does its work once per process
 * and exports DISPLAY, so every later XOpenDisplay(nullptr) here reaches that server. The started
 * server's pid sits in g_xvfb for an atexit handler to stop. The tray and compositor helpers work
 * through ownership of the _NET_SYSTEM_TRAY_S<screen> and _NET_WM_CM_S<screen> selections; the
 * fakes claim theirs with a 1x1 window on a connection they keep for their lifetime.
 */
#include "window_support/xvfb_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "support/sanitizer_build.h"

namespace sdl_test {

namespace {

// Pid of the last Xvfb StartXvfb started, 0 when none; StopXvfb resets it.
pid_t g_xvfb = 0;

// In a forked child: its standard streams go to /dev/null, so a server this test program
// leaves behind when it dies never holds the test runner's output open.
void DetachStandardStreams() {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0)
        return;
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // When open reused a descriptor from 0 to 2, that descriptor is now one of the streams and
    // must stay open.
    if (null > 2)
        close(null);
}

void StopXvfb() {
    // SIGTERM, then waitpid so the server is reaped; zeroing makes a second call do nothing.
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}

Atom TraySelection(Display* dpy) {
    // On screen 0 this gives _NET_SYSTEM_TRAY_S0; with False, XInternAtom creates the atom when it
    // does not exist yet.
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    return XInternAtom(dpy, name.c_str(), False);
}

// Waits (real ms) until the tray manager runs or not.
bool WaitTrayManager(bool running, int ms) {
    // Polls every 20 ms, each check on a new connection; ms = 20000 means up to 1001 checks, about
    // 20 s.
    for (int waited = 0; waited <= ms; waited += 20) {
        if (TrayManagerRuns() == running)
            return true;
        usleep(20000);
    }
    return false;
}

// -displayfd lets Xvfb choose a free display number and write it to the pipe; the result is
// ":<number>", or "" when the pipe, the fork or the server fails.
std::string StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (pid == 0) {
        close(fds[0]);
        DetachStandardStreams();
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {
            "Xvfb",
            "-displayfd",
            fd.c_str(),
            "-screen",
            "0",
            "1024x768x24",
            "-nolisten",
            "tcp",
            "-noreset",
#if defined(BRIMLA_TSAN_BUILD)
            // No MIT-SHM under ThreadSanitizer: see tests/e2e/support/xvfb.cpp.
            "-extension",
            "MIT-SHM",
#endif
            nullptr
        };
        execvp("Xvfb", const_cast<char* const*>(argv));
        // Reached only when execvp failed; _exit skips the atexit handlers and stdio buffers
        // copied from the parent.
        _exit(127);
    }
    // With the parent's write end closed, the read below sees end of file when the child exits
    // without writing, instead of blocking.
    close(fds[1]);
    // Xvfb writes the display number once it accepts clients.
    std::string number;
    char ch = 0;
    // A reply of "1\n" gives number "1" and display ":1".
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    if (number.empty()) {
        // Reaps the child that exited or never became Xvfb.
        waitpid(pid, nullptr, 0);
        return "";
    }
    g_xvfb = pid;
    std::atexit(StopXvfb);
    return ":" + number;
}

}  // namespace

std::string EnsureDisplay() {
    static std::once_flag once;
    static std::string display;
    // Concurrent first calls wait for this lambda; later calls return the cached name without
    // reading DISPLAY again.
    std::call_once(once, [] {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            display = d;
            return;
        }
        display = StartXvfb();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    });
    return display;
}

std::string PrivateDisplay() {
    static std::once_flag once;
    static std::string display;
    std::call_once(once, [] {
        // Ignores DISPLAY and replaces it with the new server.
        display = StartXvfb();
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
    });
    return display;
}

TrayerProcess::TrayerProcess() {
    const pid_t pid = fork();
    // On fork failure m_pid stays 0 and IsRunning is false.
    if (pid < 0)
        return;
    if (pid == 0) {
        DetachStandardStreams();
        execlp("trayer", "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
               "--height", "24", "--SetDockType", "true", "--expand", "false",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    // False after 20 s without the selection, yet m_pid stays set so Stop still ends the process.
    m_running = WaitTrayManager(true, 20000);
}

TrayerProcess::~TrayerProcess() {
    Stop();
}

void TrayerProcess::Stop() {
    // After the first call m_pid is 0, so the destructor's call returns here.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    // Waits up to 5 s for the selection to go only when it had appeared.
    if (m_running)
        WaitTrayManager(false, 5000);
    m_running = false;
}

bool TrayManagerRuns() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const bool running = XGetSelectionOwner(dpy, TraySelection(dpy)) != None;
    XCloseDisplay(dpy);
    return running;
}

bool IsEmbedded(unsigned long window) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || !window) {
        if (dpy)
            XCloseDisplay(dpy);
        return false;
    }
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    const bool ok = XQueryTree(dpy, window, &root, &parent, &children, &count) != 0;
    if (children)
        XFree(children);
    XCloseDisplay(dpy);
    // A top-level window's parent is the root, so any other parent counts as embedded; a failed
    // XQueryTree gives false.
    return ok && parent != None && parent != root;
}

bool ClickX11Window(unsigned long window, int x, int y) {
    // "ok" is printed only when xdotool exits with 0, since its own output goes to /dev/null;
    // --sync waits for the pointer to arrive.
    const std::string command = "xdotool mousemove --sync --window " + std::to_string(window) +
                                " " + std::to_string(x) + " " + std::to_string(y) +
                                " click 1 >/dev/null 2>&1 && echo ok";
    return RunCommand(command).find("ok") != std::string::npos;
}

FakeCompositor::FakeCompositor() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    // The connection stays open because the selection is held only while m_window exists.
    m_display = dpy;
    m_window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    const Atom cm = XInternAtom(dpy, name.c_str(), False);
    XSetSelectionOwner(dpy, cm, m_window, CurrentTime);
    // XSync sends the ownership request before the owner is read back.
    XSync(dpy, False);
    m_running = XGetSelectionOwner(dpy, cm) == m_window;
}

FakeCompositor::~FakeCompositor() {
    if (!m_display)
        return;
    auto* dpy = static_cast<Display*>(m_display);
    XDestroyWindow(dpy, m_window);
    XCloseDisplay(dpy);
}

FakeTrayManager::FakeTrayManager() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return;
    m_display = dpy;
    m_window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    const Atom tray = XInternAtom(dpy, name.c_str(), False);
    XSetSelectionOwner(dpy, tray, m_window, CurrentTime);
    XSync(dpy, False);
    m_running = XGetSelectionOwner(dpy, tray) == m_window;
}

FakeTrayManager::~FakeTrayManager() {
    if (!m_display)
        return;
    auto* dpy = static_cast<Display*>(m_display);
    XDestroyWindow(dpy, m_window);
    XCloseDisplay(dpy);
}

unsigned long FakeTrayManager::WaitDockRequest(int ms) {
    auto* dpy = static_cast<Display*>(m_display);
    if (!dpy)
        return 0;
    const Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    for (int waited = 0; waited <= ms; waited += 10) {
        XEvent ev;
        // Other client messages to the window are taken off the queue and dropped.
        while (XCheckTypedWindowEvent(dpy, m_window, ClientMessage, &ev))
            if (ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0)
                return static_cast<unsigned long>(ev.xclient.data.l[2]);
        usleep(10000);
    }
    return 0;
}

bool FakeTrayManager::HasXembedInfo(unsigned long window) {
    auto* dpy = static_cast<Display*>(m_display);
    if (!dpy)
        return false;
    const Atom info = XInternAtom(dpy, "_XEMBED_INFO", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for two 32-bit items, version and flags; bit 0 of the flags is the mapped flag.
    if (XGetWindowProperty(dpy, window, info, 0, 2, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return false;
    const bool ok = format == 32 && count == 2 && (reinterpret_cast<unsigned long*>(data)[1] & 1);
    XFree(data);
    return ok;
}

bool SetRootWorkArea(int x, int y, int w, int h) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const Atom area = XInternAtom(dpy, "_NET_WORKAREA", False);
    // w == 0 deletes the property whatever x, y and h are; (0, 0, 1024, 744) on a 1024x768 screen
    // leaves a 24-pixel strip at the bottom.
    if (w == 0) {
        XDeleteProperty(dpy, DefaultRootWindow(dpy), area);
    } else {
        const long values[4] = {x, y, w, h};
        XChangeProperty(dpy, DefaultRootWindow(dpy), area, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 4);
    }
    // Sends the change before the connection closes, so a window that reads it next sees it.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}

unsigned long X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 256> buf{};
    size_t n = 0;
    // Reads to end of file, then pclose waits for the command; a failed popen gives "".
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    pclose(pipe);
    return out;
}

}  // namespace sdl_test

// On a display SDL talks to D-Bus (input methods, screen saver); libdbus keeps a cache that
// SDL 2.26 never releases. Not ours to free: left out of LeakSanitizer's report in the test
// binaries that use a display.
extern "C" const char* __lsan_default_suppressions() {
    // One suppression pattern per line.
    return "leak:libdbus-1.so\n";
}
