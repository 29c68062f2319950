// A display for tests that need X11: the one in DISPLAY, else a private Xvfb
// started for this test process (stopped at its exit).
#pragma once

#include <string>

struct SDL_Window;

namespace sdl_test {

// The display name ("" when there is none and Xvfb cannot start). Sets DISPLAY.
std::string EnsureDisplay();
// A display of this test process's own (a private Xvfb, whatever DISPLAY held), for tests
// that run desktop programs on it. Sets DISPLAY; "" when Xvfb cannot start.
std::string PrivateDisplay();

// Stands in for a compositing manager on the display: owns the selection
// _NET_WM_CM_S<screen> while it lives.
class FakeCompositor {
public:
    FakeCompositor();
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;
    bool IsRunning() const { return m_running; }

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
    bool m_running = false;
};

// Stands in for a desktop's tray manager: owns _NET_SYSTEM_TRAY_S<screen>
// and receives dock requests.
class FakeTrayManager {
public:
    FakeTrayManager();
    ~FakeTrayManager();
    FakeTrayManager(const FakeTrayManager&) = delete;
    FakeTrayManager& operator=(const FakeTrayManager&) = delete;
    bool IsRunning() const { return m_running; }
    // Waits (real ms) for a dock request; the X window asking to be docked, 0
    // when none came.
    unsigned long WaitDockRequest(int ms);
    // Whether the window carries _XEMBED_INFO with the mapped flag.
    bool HasXembedInfo(unsigned long window);

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
    bool m_running = false;
};

// Debian's tray manager "trayer" run on the display in DISPLAY: a panel at the bottom right
// that docks icons with the system tray protocol and embeds them (XEmbed).
class TrayerProcess {
public:
    // Starts it and waits (real time) until it owns _NET_SYSTEM_TRAY_S<screen>.
    TrayerProcess();
    ~TrayerProcess();
    TrayerProcess(const TrayerProcess&) = delete;
    TrayerProcess& operator=(const TrayerProcess&) = delete;
    bool IsRunning() const { return m_running; }
    // Ends it and waits until its selection is gone.
    void Stop();

private:
    int m_pid = 0;
    bool m_running = false;
};

// Whether a tray manager owns _NET_SYSTEM_TRAY_S<screen> of the display in DISPLAY.
bool TrayManagerRuns();
// Whether the window was reparented from the root window into another (embedded).
bool IsEmbedded(unsigned long window);
// A real left click (XTest, through xdotool) at the window's (x, y); false when it failed.
bool ClickX11Window(unsigned long window, int x, int y);

// Sets (or, with w = 0, removes) the root window's _NET_WORKAREA as a desktop
// panel would; false without a display.
bool SetRootWorkArea(int x, int y, int w, int h);

// The X window of an SDL window (0 when not on X11).
unsigned long X11WindowOf(SDL_Window* window);

// Runs a command line through the shell, returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace sdl_test
