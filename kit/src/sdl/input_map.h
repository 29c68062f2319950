// Keys of SDL as the kit's virtual keys and modifier flags.
#pragma once

#include <SDL.h>

#include "kit/wtypes.h"

namespace SOUI {
namespace raster {

// The virtual key of an SDL key; 0 for keys the kit has no code for.
UINT VirtualKeyOf(SDL_Keycode key);
// SAccelKey::kCtrl, kShift and kAlt of SDL's modifier state.
UINT ModifiersOf(Uint16 mod);

}  // namespace raster
}  // namespace SOUI
