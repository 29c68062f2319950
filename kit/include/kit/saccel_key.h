// SAccelKey: a key combination, as a layout's "accel" attribute names it.
#pragma once

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {

// A virtual key and modifier flags.
struct SAccelKey {
    enum : UINT { kCtrl = 1, kShift = 2, kAlt = 4 };
    UINT vk = 0;
    UINT mods = 0;
    bool IsEmpty() const { return vk == 0; }
    bool operator==(const SAccelKey& o) const { return vk == o.vk && mods == o.mods; }
    // "enter", "esc", "ctrl+n", "shift+tab", "f1" ...; an empty or unknown text
    // gives an empty key.
    static SAccelKey Parse(const SStringW& text);
};

}  // namespace SOUI
