// Hands a web page or a file to the program the desktop has for it, in the role of
// ShellExecuteExW with the "open" verb. Only two kinds of target are opened, and never
// through a command line or a shell:
//   - an http:// or https:// address (no control characters);
//   - the full path of an existing file or folder the caller names.
// Returns 0 once the target was handed over, else a Win32 error number: 87 for any other
// target, 2 for a missing file, or the error of the hand-over (1155 when no program is
// registered for it ...). On Linux the hand-over is xdg-open, started without a shell. On
// Windows the program runs elevated: a web address goes to the desktop's shell (Explorer, as
// the desktop's user), and is opened by this process only where the shell cannot be reached.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat::shell {

DWORD Open(const std::wstring& target);

// True for a target Open accepts without looking at the disk: a web address or a full path.
bool IsWebAddress(const std::wstring& target);
bool IsFullPath(const std::wstring& target);

// Test hook (Linux): the program Open starts instead of xdg-open; "" restores xdg-open.
void SetOpenerForTest(const std::wstring& program);
// Test hook (Windows): web addresses are opened as when the desktop's shell cannot be reached.
void SkipDesktopShellForTest(bool skip);

}  // namespace plat::shell
