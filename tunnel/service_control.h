// Control of the Windows services the tunnels need: start a stopped one, make one start
// automatically (its start type before is recorded for the uninstaller), read its
// configuration.
#pragma once

#include "kit/sstring.h"

struct ServiceInfo {
    SOUI::SStringW binaryPath;
    int startType = 0;  // as the system reports it; 2 is automatic start
};

// true with error -1: the service was stopped and is now started (and set to start
// automatically; a failure of that change leaves its code in error instead). true with error
// untouched: it was not stopped. false: failure, error = the system's code.
bool StartServiceIfStopped(int& error, const SOUI::SStringW& name);
// Sets the start type to automatic unless it already is; false on failure.
bool SetServiceAutoStart(const SOUI::SStringW& name);
// Whether the service runs; false with the system's code in error when it cannot be asked.
bool IsServiceRunning(int& error, const SOUI::SStringW& name);
bool GetServiceConfig(const SOUI::SStringW& name, ServiceInfo& info);
// Stops the service when it is not stopped, then starts it with "net start" while it shows
// stopped (at most 20 times; "RasAuto" is never started).
bool RestartService(int& error, const SOUI::SStringW& name);
