// A display for tests that need X11: the one in DISPLAY, else a private Xvfb
// started for this test process (stopped at its exit).
#pragma once

#include <string>

namespace sdl_test {

// The display name ("" when there is none and Xvfb cannot start). Sets DISPLAY.
std::string EnsureDisplay();

// Runs a command line through the shell, returns its standard output.
std::string RunCommand(const std::string& command);

}  // namespace sdl_test
