// Whether the running program is the installed one: the folder the installer recorded in the
// uninstall entry (HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimla,
// "InstallLocation", which only administrators can write). What runs elevated from elsewhere (a
// copy in a folder a user can write to) must not register anything that starts it again.
#pragma once

#include <string>

#include "platform/types.h"

// The client program's file in the installed folder.
#ifdef _WIN32
constexpr wchar_t kInstalledProgramFile[] = L"brimla.exe";
#else
constexpr wchar_t kInstalledProgramFile[] = L"brimla";
#endif

// *program: the installed client, named from the record (the recorded folder as recorded, and
// kInstalledProgramFile), when `programDir` and the recorded folder are one folder, compared by
// their final paths (plat::fs::FinalPath: any spelling of it, a link to it); else "". So what
// is registered to start it never follows the spelling the program was started through (a
// link a standard user can point elsewhere later). No record, a record that is not text or
// names no folder there: 0 and "". Any other error reading the record or a final path is
// returned, with *program "".
plat::DWORD InstalledProgram(const std::wstring& programDir, std::wstring* program);
