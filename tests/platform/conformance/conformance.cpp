// Not through conformance.h: its DWORD would clash with the one of windows.h.
#ifdef _WIN32
#include <windows.h>
#endif

namespace conformance {

bool UnderWine();

bool UnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; Windows' does not.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace conformance
