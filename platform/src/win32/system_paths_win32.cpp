// The program's own file and the system folder, for every part of the Win32 backend.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

namespace plat::win32 {

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const ::DWORD n =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<::DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: a longer path
    }
}

std::wstring SystemFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT n = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (n == 0)
            return std::wstring();
        if (n < folder.size()) {
            folder.resize(n);
            return folder;
        }
        folder.resize(n);  // the room it needs, its end included
    }
}

}  // namespace plat::win32
