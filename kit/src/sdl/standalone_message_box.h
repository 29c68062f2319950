// The message box of a process without an application: a small window of its
// own on a display.
#pragma once

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {
namespace raster {

// Shows the kit's message box in a window of its own (an application and an
// SDL backend made for it) and returns the button id; 0 without a display.
int ShowStandaloneMessageBox(const SStringW& text, const SStringW& caption, UINT type);

}  // namespace raster
}  // namespace SOUI
