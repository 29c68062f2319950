// Processor architecture and CPUID feature bits of this machine.
#include <sys/utsname.h>

#include <cstring>

#include "platform/config.h"
#include "platform/sysinfo.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace plat {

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

DWORD CpuidEdxLeaf1() {
    const long long forced = Config().cpuidEdx1;
    if (forced >= 0)
        return static_cast<DWORD>(forced);
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0 || eax < 1)
        return 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return 0;
    return edx;
#else
    return 0;
#endif
}

}  // namespace plat
