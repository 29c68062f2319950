// The desktop of a real display, handed to the platform by the windowing layer that opened
// it. On Linux the clipboard and the work area are the simulation's until a display is handed
// over; from then on plat::clipboard keeps its open and close rules and holds its text on the
// display's clipboard, and the work areas (plat::GetWorkArea and the others) are the display's. On
// Windows both are the system's and a display handed over is not used.
#pragma once

#include <memory>
#include <string>

#include "platform/screen.h"

namespace plat {

class IDisplayDesktop {
public:
    virtual ~IDisplayDesktop() = default;
    // Replaces the text on the display's clipboard; false when it was not taken.
    virtual bool SetClipboardText(const std::wstring& text) = 0;
    // The text on the display's clipboard ("" when it holds none); false when unreadable.
    virtual bool GetClipboardText(std::wstring* text) = 0;
    // The work area of the display's primary screen; false when it has none to give.
    virtual bool GetWorkArea(ScreenRect* area) = 0;
    // The work area of the display's screen that `rect` is on (plat::ScreenIndexNear); false
    // when it has none to give.
    virtual bool GetWorkAreaNear(const ScreenRect& rect, ScreenRect* area) = 0;
};

// Hands a display over (null: back to the simulation). Calls already under way finish on the
// display they started with.
void SetDisplayDesktop(std::shared_ptr<IDisplayDesktop> desktop);

}  // namespace plat
