// Platform configuration: test settings read once from a JSON file, defaults otherwise. Tests
// replace it in-process with SetConfig.
//
// Where the file is: on Linux the file the environment variable BRIMLA_PLATFORM names. On
// Windows the programs run with administrator rights, and any process of the user may set an
// environment variable: there the settings come only from the file "platform-test.json" in
// the folder of the running program's own file, a folder only an administrator may write (an
// administrator could replace the program itself). Shipped program folders hold no such file.
#pragma once

#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/types.h"

namespace plat {

struct PlatformConfig {
    std::string simDir;           // simulation state; empty = <program folder>/.platform-sim/
    std::string exePathOverride;  // full path of the "running program" (tests lay out folders)
    UINT oemCp = 936;             // code page of CP_OEMCP (simulated; Windows has its own)
    UINT ansiCp = 936;            // code page of CP_ACP (simulated; Windows has its own)
    std::string windowsVersion = "10.0.19045.1";  // emulated version of the system
    double timeScale = 1.0;       // every sleep, timed wait and tick is scaled by this
    DWORD networkFloorMs = 5000;  // real ms a scaled network time-out keeps (NetworkDuration)
    bool elevated = true;         // false: machine-wide writes fail with access denied
    long long cpuidEdx1 = -1;     // >= 0 overrides the CPUID leaf-1 EDX value
    LONG workArea[4] = {0, 0, 1920, 1040};  // simulated screen work area: left top right bottom
    // Further simulated screens beside the primary one, each its work area whole.
    std::vector<ScreenRect> otherWorkAreas;
    // The user's own data folder (the data-protection key); empty = $XDG_DATA_HOME/brimla,
    // else ~/.local/share/brimla.
    std::string userDataDir;
    bool secretService = true;  // keep that key in the desktop's secret service where one runs
    // The UI driver channel's named pipe ("\\.\pipe\<name>"); empty = none. Windows only:
    // on Linux the channel is named by the SUI_DRIVER_CHANNEL variable (kit/sui_driver_channel.h).
    std::string driverChannel;
    // The DNS servers host-name lookups ask instead of the system's ("127.0.0.1:5353", several
    // joined by commas); empty = the system's (net_lookup.h).
    std::string dnsServers;
    // The hosts file those lookups read instead of the system's (a UTF-8 path); empty = the
    // system's.
    std::string hostsFile;
    // The desktop's shell (Explorer; xdg-open on Linux) is taken as unreachable: nothing is
    // handed to it (plat::shell::Open).
    bool skipDesktopShell = false;
    // The desktop's shell does not answer while this is set, as a hung Explorer: a hand-over
    // waits where it would call into it, then goes on (plat::shell::Open).
    bool holdDesktopShell = false;
};

// The configuration in force. Loaded on first use; thread-safe.
PlatformConfig Config();

// Replaces the configuration (tests). Applies to calls made after it.
void SetConfig(const PlatformConfig& config);

// The name of the Windows programs' settings file, beside the program.
constexpr char kTestSettingsFileName[] = "platform-test.json";

// Parses a configuration file (a UTF-8 path); missing members keep their defaults.
// Returns false (and leaves *out untouched) when the file cannot be read or parsed.
bool LoadConfigFile(const std::string& path, PlatformConfig* out);

}  // namespace plat
