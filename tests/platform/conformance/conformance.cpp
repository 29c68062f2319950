// Not through conformance.h: its DWORD would clash with the one of windows.h.
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/config.h"
#endif

namespace conformance {

bool UnderWine();
uint32_t SystemAnsiCodePage();
uint32_t SystemOemCodePage();

bool UnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; Windows' does not.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

uint32_t SystemAnsiCodePage() {
#ifdef _WIN32
    return ::GetACP();
#else
    return plat::Config().ansiCp;
#endif
}

uint32_t SystemOemCodePage() {
#ifdef _WIN32
    return ::GetOEMCP();
#else
    return plat::Config().oemCp;
#endif
}

}  // namespace conformance
