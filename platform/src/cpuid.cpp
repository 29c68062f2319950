// CPUID feature bits of this processor.
#include "platform/config.h"
#include "platform/sysinfo.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace plat {

// A configured cpuidEdx1 of zero or more is returned instead of the processor's bits, truncated to
// DWORD; -1 or lower means the real CPUID is read.
DWORD CpuidEdxLeaf1() {
    const long long forced = Config().cpuidEdx1;
    if (forced >= 0)
        return static_cast<DWORD>(forced);
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 reports the highest supported leaf in eax; if CPUID is unavailable or leaf 1 is not
    // supported, 0 is returned, as on non-x86 builds.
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
