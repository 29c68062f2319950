// Processor architecture of this machine.
#include <sys/utsname.h>

#include <cstring>

#include "platform/sysinfo.h"

namespace plat {

// Maps uname's machine name to an architecture code. A failed uname, or any unlisted name such as
// armv7l, falls back to kProcessorArchitectureIntel.
WORD NativeProcessorArchitecture() {
    struct utsname name;
    if (::uname(&name) != 0)
        return kProcessorArchitectureIntel;
    if (std::strcmp(name.machine, "x86_64") == 0)
        return kProcessorArchitectureAmd64;
    if (std::strcmp(name.machine, "aarch64") == 0)
        return kProcessorArchitectureArm64;
    if (std::strcmp(name.machine, "ia64") == 0)
        return kProcessorArchitectureIa64;
    return kProcessorArchitectureIntel;
}

}  // namespace plat
