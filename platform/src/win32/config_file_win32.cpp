// The configuration file is not read on Windows (no JSON library in the cross-build yet):
// the defaults and SetConfig apply.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include "platform/config.h"

namespace plat {

bool LoadConfigFile(const std::string&, PlatformConfig*) {
    return false;
}

}  // namespace plat
