// Opening a page in the browser, and the line-break form of texts kept in INI files.
#pragma once

#include "kit/sstring.h"
#include "platform/types.h"

// Opens a web address in the browser. Only "http://" and "https://" addresses (any letter
// case, without control characters: plat::shell::IsWebAddress) are opened; an empty text does
// nothing and any other text is logged and ignored. When the browser could not be opened (the
// desktop's shell cannot be reached: nothing is opened by this process itself) the address is
// shown for the user to copy (ShowUnopenedUrl).
void OpenUrl(const SOUI::SStringW& url);

// A web address the browser could not be opened with (the error of the hand-over): the
// failure is logged and, unless the controller's exit has begun, the address shown for the
// user to copy (ShowUrlToCopy).
void ShowUnopenedUrl(const SOUI::SStringW& url, plat::DWORD error);

// Every CR LF becomes the three characters "\@n", and back.
void EscapeLineBreaks(SOUI::SStringW& text);
void UnescapeLineBreaks(SOUI::SStringW& text);
