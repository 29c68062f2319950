/*
 * Under Wine, hands the test process's platform configuration to the RAS and IP Helper DLL doubles
 * by calling the BrimlaSimUseConfig export of each one that is loaded; on other builds it does
 * nothing.
 */
#include "support/sim_doubles.h"

#ifdef _WIN32
// The layer's names before Windows' macros of the same names.
#include "platform/config.h"
// then
#include <windows.h>
#endif

namespace testsupport {

void ShareConfigWithDoubles() {
#ifdef _WIN32
    using UseConfig = void(WINAPI*)(const char*, double, int);
    const plat::PlatformConfig config = plat::Config();
    // A DLL that is not loaded, or one without the export, is skipped silently; the rights go
    // across as 1 or 0.
    for (const wchar_t* name : {L"rasapi32.dll", L"iphlpapi.dll"}) {
        HMODULE module = ::GetModuleHandleW(name);
        if (!module)
            continue;
        auto use = reinterpret_cast<UseConfig>(
            reinterpret_cast<void*>(::GetProcAddress(module, "BrimlaSimUseConfig")));
        if (use)
            use(config.simDir.c_str(), config.timeScale, config.elevated ? 1 : 0);
    }
#endif
}

}  // namespace testsupport
