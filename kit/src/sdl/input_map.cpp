/*
 * Translates SDL key codes and SDL modifier state into the kit's Windows-style virtual-key codes
 * and SAccelKey flags, so input arriving through SDL can be handled by code written against
 * Windows key messages. Both functions are plain lookups with no shared state.
 */
#include "sdl/input_map.h"

#include "kit/swindow.h"

namespace SOUI {
namespace raster {

// Letters, digits, F1 to F12 and keypad 1 to 9 are contiguous in SDL's key codes, so each maps by
// its offset; e.g. SDLK_c is two past SDLK_a and gives 'A' + 2 = 'C'. Letters always come out
// upper-case, whatever the shift state.
UINT VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 0x61 + static_cast<UINT>(key - SDLK_KP_1);  // VK_NUMPAD1...
    // The left and right Shift, Control and Alt keys fold into one code each, both Enter keys give
    // VK_RETURN, and any key not listed gives 0.
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return 0x26;
        case SDLK_DOWN:
            return 0x28;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return 0x23;
        case SDLK_HOME:
            return 0x24;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_KP_0:
            return 0x60;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        default:
            return 0;
    }
}

// Each SDL modifier group (KMOD_CTRL covers both sides) sets one flag; other modifiers such as
// Caps Lock are dropped.
UINT ModifiersOf(Uint16 mod) {
    UINT out = 0;
    if (mod & KMOD_CTRL)
        out |= SAccelKey::kCtrl;
    if (mod & KMOD_SHIFT)
        out |= SAccelKey::kShift;
    if (mod & KMOD_ALT)
        out |= SAccelKey::kAlt;
    return out;
}

}  // namespace raster
}  // namespace SOUI
