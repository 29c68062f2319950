// A display for tests that need X11: the one in DISPLAY, else a private Xvfb
// started for this test process (stopped at its exit).
#pragma once

#include <string>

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

// Sets (or, with w = 0, removes) the root window's _NET_WORKAREA as a desktop
// panel would; false without a display.
bool SetRootWorkArea(int x, int y, int w, int h);

// Runs a command line through the shell, returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace sdl_test
