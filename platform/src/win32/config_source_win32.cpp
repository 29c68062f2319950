// On Windows only the file beside the running program's own file, never one the environment
// names: the program runs with administrator rights and its folder is an administrator's.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include "platform/config.h"
#include "platform/src/config_source.h"

namespace plat {

std::string TestSettingsFile() {
    // The module's real path: the configuration's own exePathOverride must not move the file.
    std::wstring path = win32::ModulePath();
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return std::string();
    path.resize(slash + 1);
    return win32::Utf8(path) + kTestSettingsFileName;
}

}  // namespace plat
