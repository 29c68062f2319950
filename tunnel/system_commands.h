// System programs the client runs hidden: hang-ups by entry name, the folder-permission fix
// of the service repair, process and network commands. Each command is an argument vector
// handed to the platform's command runner; no command interpreter ever reads it, so a name
// from outside stays one argument.
#pragma once

#include <string>
#include <vector>

#include "kit/sstring.h"

// Runs the program (argv[0]) hidden and waits until it has ended. Failures show only as the
// effect not happening.
void RunCmdHidden(const std::vector<std::wstring>& argv);

void CmdRasdialDisconnect(const SOUI::SStringW& entryName);  // rasdial <entry> /disconnect
void CmdTaskKill(const SOUI::SStringW& imageName);           // taskkill /f /t /im <image>
// cacls C:\windows\system32\logfiles\wmi\rtbackup /e /G SYSTEM:F (the folder's list before
// the first edit is recorded for the uninstaller)
void CmdFixRtbackupAcl();
void CmdNetStart(const SOUI::SStringW& serviceName);
void CmdNetStop(const SOUI::SStringW& serviceName);
void CmdTaskKillPid(int processId);  // taskkill /pid:<id> /f
void CmdFirewallReset();             // netsh advfirewall reset
void CmdIpReset();                   // netsh int ip reset
void CmdIpv6Reset();                 // netsh int ipv6 reset
void CmdWinsockReset();              // netsh winsock reset
void CmdRasdialDisconnectAll();      // rasdial /disconnect
void CmdRasdialHangUpAll();          // rasdial /d
void CmdGpUpdate();                  // gpupdate /force /wait:0

// Starts the program at a path with the arguments (args[0] is the program's own name, as a
// command line starts with it) and waits at most 200 ms for it; true when it started.
bool RunProcessWait(const SOUI::SStringW& program, const std::vector<std::wstring>& args);
// Starts the program and does not wait; true when it started.
bool RunProcessNoWait(const SOUI::SStringW& program, const std::vector<std::wstring>& args);

// Whether the path exists as a folder (wantDir) or as a file.
bool IsPathExist(bool wantDir, const SOUI::SStringW& path);
