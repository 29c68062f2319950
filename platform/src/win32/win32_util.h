// The Win32 headers and helpers of the Win32 backend; every file of it includes this first. Wide
// text is UTF-16 here, so a name goes to the "W" calls as it is.
#pragma once

#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>
#include <ws2tcpip.h>
// Headers with inline code that uses S_OK come before it goes.
#include <shlwapi.h>

// Windows' names that clash with the layer's: the "W" calls are named explicitly here.
#undef S_OK
#undef S_FALSE
#undef DeleteFile
#undef ReplaceFile
#undef OpenSCManager
#undef OpenService
#undef StartService
#undef ChangeServiceConfig
#undef QueryServiceConfig
#undef GetFileVersion
#undef EnumServicesStatusEx

#include <chrono>
#include <string>
#include <string_view>

#include "platform/thread.h"
#include "platform/types.h"

namespace plat::win32 {

// UTF-8 (the layer's native path form) to a wide string for the "W" calls, and back.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The running program's own file (GetModuleFileNameW), whatever its length; "" when the system
// cannot tell.
std::wstring ModulePath();

// The system folder (GetSystemDirectoryW), without a trailing separator; "" when the system
// cannot tell.
std::wstring SystemFolder();

// HKEY of the layer's numeric root (0x80000001 ...), which Windows sign-extends.
inline ::HKEY ToHkey(uintptr_t key) {
    if (key >= 0x80000000u && key <= 0x800000FFu)
        return reinterpret_cast<::HKEY>(static_cast<intptr_t>(static_cast<int32_t>(key)));
    return reinterpret_cast<::HKEY>(key);
}

// Copies a zero-ended wide field of a Win32 record.
inline std::wstring Field(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// Real milliseconds of a wait of `ms` scaled milliseconds; INFINITE stays INFINITE.
inline DWORD ScaledMs(DWORD ms) {
    if (ms == kInfinite)
        return INFINITE;
    const auto real =
        std::chrono::duration_cast<std::chrono::milliseconds>(ScaledDuration(ms)).count();
    return static_cast<DWORD>(real >= kInfinite ? kInfinite - 1 : real);
}

}  // namespace plat::win32
