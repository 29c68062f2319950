// On Windows only the file beside the running program's own file, never one the environment
// names: the program runs with administrator rights and its folder is an administrator's.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include "platform/config.h"
#include "platform/src/config_source.h"

namespace plat {

std::string TestSettingsFile() {
    // The module's real path: the configuration's own exePathOverride must not move the file.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const ::DWORD n =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<::DWORD>(path.size()));
        if (n == 0)
            return std::string();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return std::string();
    path.resize(slash + 1);
    return win32::Utf8(path) + kTestSettingsFileName;
}

}  // namespace plat
