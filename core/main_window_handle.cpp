/*
 * Stores the main window's handle as decimal text in the login section of the config file and
 * reads it back, cutting the parsed number to its low 32 bits.
 */
#include "core/main_window_handle.h"

#include <cwchar>

#include "common/ini_file.h"
#include "common/ini_names.h"

using SOUI::SStringW;

void WriteMainWindowHandle(HWND hwnd) {
    SStringW value;
    value.Format(L"%u", hwnd);
    CIniFile(kConfigFileName).WriteString(kIniSectionLogin, kIniKeyWindowHandle, value);
}

HWND ReadMainWindowHandle() {
    SStringW fallback;
    fallback.Format(L"%u", 0u);
    const SStringW text =
        CIniFile(kConfigFileName).GetString(kIniSectionLogin, kIniKeyWindowHandle, fallback);
    // Read as a decimal number, kept to its 32-bit value.
    const unsigned long long value = std::wcstoull(text.c_str(), nullptr, 10);
    // wcstoull gives 0 for text that is no number, so such an entry yields a null handle.
    return static_cast<HWND>(value & 0xFFFFFFFFull);
}
