// Whether the running program is the installed one: the folder the installer recorded in the
// uninstall entry (HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brimla,
// "InstallLocation", which only administrators can write). What runs elevated from elsewhere (a
// copy in a folder a user can write to) must not register anything that starts it again.
#pragma once

#include <string>

#include "platform/types.h"

// *installed: `programDir` and the recorded folder are one folder, compared by their final
// paths (plat::fs::FinalPath: any spelling of it, a link to it). No record, a record that is not
// text or names no folder there: 0 and false. Any other error reading the record or a final
// path is returned, with *installed false.
plat::DWORD IsInstalledProgram(const std::wstring& programDir, bool* installed);
