// What the X server shows: the root window's pixels saved as a PNG, the whole screen as a
// person sees it (every window where it lies, cut at the screen's edges).
#pragma once

#include <string>

namespace e2e {

// The screen of `display` (":N") written to path; false when the display or the file failed.
bool GrabScreen(const std::string& display, const std::string& path);

}  // namespace e2e
