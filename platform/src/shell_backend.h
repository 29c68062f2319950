// What each system's backend does of the shell hand-over (platform/shell.h).
#pragma once

#include <functional>
#include <string>

#include "platform/types.h"

namespace plat::shell::detail {

// Hands a checked web address to the desktop's shell. `wanted` is asked right before the
// address reaches the shell: when it says no, nothing is handed over and the result is
// kErrorDesktopShellUnreachable.
DWORD HandOver(const std::wstring& url, const std::function<bool()>& wanted);

}  // namespace plat::shell::detail
