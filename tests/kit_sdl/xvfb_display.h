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

// Runs a command line through the shell, returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace sdl_test
