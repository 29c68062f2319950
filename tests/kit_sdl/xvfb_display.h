// A display for tests that need X11: the one in DISPLAY, else a private Xvfb
// started for this test process (stopped at its exit).
#pragma once

#include <string>

struct SDL_Window;

namespace sdl_test {

// The display name ("" when there is none and Xvfb cannot start). Sets DISPLAY.
std::string EnsureDisplay();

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

// Sets (or, with w = 0, removes) the root window's _NET_WORKAREA as a desktop
// panel would; false without a display.
bool SetRootWorkArea(int x, int y, int w, int h);

// The X window of an SDL window (0 when not on X11).
unsigned long X11WindowOf(SDL_Window* window);

// Runs a command line through the shell, returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace sdl_test
