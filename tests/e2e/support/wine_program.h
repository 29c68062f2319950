// The roads against the Windows program: with E2E_WINE_PROGRAM naming a folder of the
// cross-build (brimla.exe, update.exe, brimla.dat), a session runs `wine brimla.exe` there
// instead of the Linux program. E2E_WINE_DOUBLES names the folder of the test doubles of the
// system's RAS and IP Helper DLLs, which answer from the session's simulation state, and
// E2E_WINE_RELAY the channel relay (channel_relay.exe) through which the test reaches the
// client's UI driver channel, a named pipe. WINEPREFIX names a prepared prefix whose
// wineserver runs already (else it would stay in the client's process group).
#pragma once

#include <optional>
#include <string>

namespace e2e {

struct WineProgram {
    std::string programDir;  // brimla.exe, update.exe, brimla.dat
    std::string doublesDir;  // rasapi32.dll, iphlpapi.dll
    std::string relay;       // channel_relay.exe
};

// The Windows program the roads run, when the environment names one.
std::optional<WineProgram> WineProgramFromEnvironment();

// Whether this run drives the Windows program under Wine.
bool UnderWine();

// The program's file name in its folder: "brimla.exe" under Wine, else "brimla".
std::string ProgramName();

// A Linux path as a program under Wine names it ("Z:\tmp\x").
std::string WinePath(const std::string& linuxPath);

// A URL of a TLS host on the loopback as the client is to name it: Wine's certificate checks
// match the host only against a certificate's DNS names, so under Wine "127.0.0.1" becomes
// "localhost" (the test hosts' certificates name both).
std::string LoopbackUrlForClient(const std::string& url);

// The loader that runs a Windows program.
inline constexpr char kWineLoader[] = "/usr/bin/wine";

// The DLL choices of a client under Wine: the doubles beside it, no Mono or Gecko prompt.
inline constexpr char kWineDllOverrides[] = "mscoree,mshtml=;rasapi32,iphlpapi=n";

}  // namespace e2e
