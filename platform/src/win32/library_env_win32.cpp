#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/library_env.h"

namespace plat {

namespace {

// Compared as Windows compares names of the environment: ordinally, without regard to case.
bool SameName(const std::wstring& a, const wchar_t* b, size_t length) {
    return a.size() >= length &&
           ::CompareStringOrdinal(a.c_str(), static_cast<int>(length), b, static_cast<int>(length),
                                  TRUE) == CSTR_EQUAL;
}

bool LibraryVariable(const std::wstring& name) {
    static const wchar_t kPrefix[] = L"SDL_";
    // FreeType, the C runtime's time zone, c-ares (its search domains and resolver options, a
    // file of host aliases, a hosts file of its own).
    static const wchar_t* const kNames[] = {L"FREETYPE_PROPERTIES", L"TZ",          L"LOCALDOMAIN",
                                            L"RES_OPTIONS",         L"HOSTALIASES", L"CARES_HOSTS"};
    if (SameName(name, kPrefix, std::wcslen(kPrefix)))
        return true;
    for (const wchar_t* known : kNames) {
        const size_t length = std::wcslen(known);
        if (name.size() == length && SameName(name, known, length))
            return true;
    }
    return false;
}

// The names in the process's environment block that a library reads.
std::vector<std::wstring> LibraryVariables() {
    std::vector<std::wstring> names;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block)
        return names;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        // The current folders of drives are kept as "=C:=C:\...": a name may begin with '='.
        const wchar_t* equals = std::wcschr(entry + 1, L'=');
        const std::wstring name(entry, equals ? equals - entry : std::wcslen(entry));
        if (LibraryVariable(name))
            names.push_back(name);
    }
    ::FreeEnvironmentStringsW(block);
    return names;
}

}  // namespace

void ClearLibraryEnvironment() {
    for (const std::wstring& name : LibraryVariables()) {
        // The C runtime keeps copies of its own, taken at its start (getenv: FreeType reads
        // there): "NAME=" removes the variable from them. SDL reads the system's block.
        const std::wstring removal = name + L"=";
        ::_wputenv(removal.c_str());
        ::SetEnvironmentVariableW(name.c_str(), nullptr);
    }
    // The system's folder as the system tells it, in place of any the user's environment
    // gave: c-ares expands it in the hosts file's path.
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        const std::wstring setting = L"SystemRoot=" + std::wstring(folder, length);
        ::_wputenv(setting.c_str());
        ::SetEnvironmentVariableW(L"SystemRoot", folder);
    }
}

}  // namespace plat
