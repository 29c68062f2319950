// Start at log-on on a Linux desktop: the program's value under the user's Run
// key is mirrored as an XDG autostart entry, so the desktop session really
// starts the program.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {
namespace posix {

// True for the Run value of this program (hive "HKCU", key path and value name
// in lower case, as the simulated registry keeps them).
bool IsAutostartValue(const std::string& hive, const std::string& lowerKey,
                      const std::string& lowerName);

// Writes "$XDG_CONFIG_HOME/autostart/brimla.desktop" (~/.config when unset)
// starting the program at the path (UTF-8); an empty path removes the entry.
// 0 or the Win32 error of the failed write.
DWORD WriteAutostartEntry(const std::string& program);

// Removes the entry; 0 when it is gone (or was never there).
DWORD RemoveAutostartEntry();

}  // namespace posix
}  // namespace plat
