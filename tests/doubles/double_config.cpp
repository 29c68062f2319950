// The configuration a double uses: it starts from the file BRIMLA_PLATFORM names, and a test
// hands it its own (state folder, time scale, rights) as it changes it in its process.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first

#include "platform/config.h"

extern "C" void WINAPI BrimlaSimUseConfig(const char* simDir, double timeScale, int elevated) {
    plat::PlatformConfig config = plat::Config();
    config.simDir = simDir ? simDir : "";
    config.timeScale = timeScale > 0 ? timeScale : 1.0;
    config.elevated = elevated != 0;
    plat::SetConfig(config);
}
