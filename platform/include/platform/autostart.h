// Start of the program when the desktop's user logs on. Every call returns a Win32 error
// number or an HRESULT as DWORD (0 = success).
//   Windows: a log-on task of the Task Scheduler for the user of the interactive session (not
//            the administrator whose rights the program runs with, when they differ), which
//            starts the program with that user's highest rights; one task per user.
//   Linux:   the program's Run value of the simulated registry, which the registry makes real
//            as the desktop's autostart entry.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat::autostart {

// *on: the start is registered, enabled and starts the program at this path.
DWORD Query(const std::wstring& program, bool* on);
// Registers (or replaces) the start of the program at this path. *entry, when given, gets
// the name of what was made (the task's name), which an uninstaller removes.
DWORD Enable(const std::wstring& program, std::wstring* entry);
// Removes the start; 0 also when there was none.
DWORD Disable();

// *yes: the desktop's user can start the program with administrator rights, so the start at
// log-on runs it; a standard user's start would be refused at every log-on. The token the
// start would run with must hold Administrators: for a limited (split) token its linked token,
// since non-administrators with sensitive groups (Backup Operators) get split tokens too.
//   Windows: read from that user's token (this process's when the desktop's user runs it, else
//            the desktop shell's).
//   Linux:   the simulated desktop user's token (plat::sim::SetDesktopUser); an
//            administrator's split token unless set otherwise.
// An error reading a token (its linked token included) is returned with *yes false.
DWORD DesktopUserCanElevate(bool* yes);

}  // namespace plat::autostart
