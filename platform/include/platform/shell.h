// Hands a web page or a file to the program the desktop has for it, in the role of
// ShellExecuteExW with the "open" verb, but never in this process: on Windows the program runs
// elevated, and an elevated process's view of HKEY_CLASSES_ROOT holds the user's own classes
// (HKCU\Software\Classes), which any unelevated process of the user may write, so a program
// it started through a file association could be one another process chose. Only two kinds of
// target are opened, and never through a command line or a shell:
//   - an http:// or https:// address (no control characters);
//   - the full path of an existing file or folder the caller names.
// The target goes to the desktop's shell, which runs as the desktop's user:
//   Windows: Explorer, through its window's automation objects;
//   Linux:   xdg-open, started without a shell with the target as its one argument; Open waits
//            up to kOpenerWaitMs (real time) for it to end, and one still running then (a
//            browser it runs until closed) has taken the target.
// Returns 0 once the target was handed over, else a Win32 error number: 87 for any other
// target, 2 for a missing file, and kErrorDesktopShellUnreachable when the desktop's shell
// could not be reached or did not take the target (Explorer gone, xdg-open missing or
// failing): nothing was opened, and the caller shows the address for the user to copy.
#pragma once

#include <string>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat::shell {

constexpr DWORD kErrorDesktopShellUnreachable = kRpcServerUnavailable;
constexpr DWORD kOpenerWaitMs = 3000;

DWORD Open(const std::wstring& target);

// True for a target Open accepts without looking at the disk: a web address or a full path.
bool IsWebAddress(const std::wstring& target);
bool IsFullPath(const std::wstring& target);

// Test hook (Linux): the program Open starts instead of xdg-open; "" restores xdg-open. (Both
// systems take the desktop's shell as unreachable with Config().skipDesktopShell.)
void SetOpenerForTest(const std::wstring& program);

}  // namespace plat::shell
