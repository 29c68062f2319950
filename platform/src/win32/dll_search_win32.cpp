#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include "platform/dll_search.h"

// Flags of the search-path update (Windows 8, and Windows 7 with KB2533623).
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace plat {

void LimitDllSearchToSystemFolder() {
    // Looked up: a Windows 7 without the update has no such function, and an import of it
    // would stop the program from starting at all.
    using SetDirectories = BOOL(WINAPI*)(::DWORD);
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    const auto set = reinterpret_cast<SetDirectories>(
        kernel ? reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories"))
               : nullptr);
    if (set && set(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    ::SetDllDirectoryW(L"");  // at least not the current folder
}

void* LoadSystemDll(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // A system without the search flags: the system folder's copy by its full path (its own
    // dependencies then searched from there).
    const std::wstring dir = win32::SystemFolder();
    if (dir.empty())
        return nullptr;
    const std::wstring path = dir + L"\\" + name;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace plat
