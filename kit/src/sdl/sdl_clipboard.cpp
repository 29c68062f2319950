/*
 * Emulates a Win32-style clipboard over SDL's clipboard text. Open and Close only toggle an
 * in-process flag, and the HWND is ignored. Empty and SetUnicodeText refuse unless the flag is
 * set, while GetText reads SDL at any time.
 */
#include <SDL.h>

#include "kit/sdl/ssdl_clipboard.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace SOUI {

DWORD SSdlClipboard::Open(HWND) {
    // Opens do not nest: a second Open before Close fails.
    if (m_open)
        return plat::kErrorAccessDenied;
    m_open = true;
    return 0;
}

DWORD SSdlClipboard::Empty() {
    if (!m_open)
        return plat::kErrorClipboardNotOpen;
    return SDL_SetClipboardText("") == 0 ? 0 : plat::kErrorAccessDenied;
}

DWORD SSdlClipboard::SetUnicodeText(const SStringW& text) {
    if (!m_open)
        return plat::kErrorClipboardNotOpen;
    const std::string utf8 = plat::WideToUtf8(text.c_str());  // up to the first NUL
    return SDL_SetClipboardText(utf8.c_str()) == 0 ? 0 : plat::kErrorAccessDenied;
}

void SSdlClipboard::Close() {
    m_open = false;
}

SStringW SSdlClipboard::GetText() const {
    char* text = SDL_GetClipboardText();
    if (!text)
        return SStringW();
    SStringW out(plat::Utf8ToWide(text));
    // SDL allocates the returned text, so it is freed only after being converted.
    SDL_free(text);
    return out;
}

}  // namespace SOUI
