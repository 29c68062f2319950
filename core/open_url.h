// Opening a page in the browser, and the line-break form of texts kept in INI files.
#pragma once

#include "kit/sstring.h"

// Opens a web address in the browser. Only "http://" and "https://" addresses (any letter
// case, without control characters: plat::shell::IsWebAddress) are opened; an empty text does
// nothing and any other text is logged and ignored. When the browser could not be opened (the
// desktop's shell cannot be reached: nothing is opened by this process itself) the failure is
// logged and the address shown for the user to copy (ShowUrlToCopy).
void OpenUrl(const SOUI::SStringW& url);

// Every CR LF becomes the three characters "\@n", and back.
void EscapeLineBreaks(SOUI::SStringW& text);
void UnescapeLineBreaks(SOUI::SStringW& text);
