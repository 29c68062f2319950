// Windows' own windows behind the kit's handles, with no kit types (the Win32 side of window
// calls between processes). Each real window of a kit window carries the kit handle as a window
// property, so another process finds the real window of a handle it was given and calls Windows
// on it (ShowWindow, SetWindowPos, SetForegroundWindow); the owning process's kit follows what
// Windows did to its window.
#pragma once

#include <cstdint>

namespace SOUI {
namespace detail {

// Holds the slot (a named mutex of this session) while the result lives; null when another
// process holds it.
void* ClaimRealSlot(uint32_t slot);
void ReleaseRealSlot(void* lock);

// Tags a real window (an HWND) with its kit handle.
void TagRealWindow(void* window, uint32_t kitHandle);

// ShowWindow on the real window of the handle, brought to the foreground when the command
// activates; false when no window carries the handle. *wasVisible: its visibility before.
bool ShowRealWindow(uint32_t kitHandle, int cmd, bool activate, bool* wasVisible);
// SetWindowPos on the real window of the handle (insertAfter a kit handle or one of the
// special values 0, 1, -1, -2 as 32-bit numbers); false when no window carries the handle.
bool PlaceRealWindow(uint32_t kitHandle, uint32_t insertAfter, int x, int y, int cx, int cy,
                     unsigned flags, bool activate);

}  // namespace detail
}  // namespace SOUI
