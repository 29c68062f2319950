// The X window of a program that does not know its own X ids (a Windows program under Wine,
// whose top-level windows are plain children of the root window where no window manager runs).
#pragma once

#include <string>

namespace e2e {

// The topmost mapped child of the root window of display ":N" at exactly this place and size;
// 0 when there is none.
unsigned long TopLevelWindowAt(const std::string& display, int left, int top, int width,
                               int height);

}  // namespace e2e
