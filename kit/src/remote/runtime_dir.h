// The per-user folder of the kit's local sockets.
#pragma once

#include <string>

namespace SOUI {
namespace detail {

// $XDG_RUNTIME_DIR/kit-windows, else /tmp/kit-windows-<uid>; created when
// missing. "" when it cannot be made, or is not a folder of this user that only
// this user may use.
std::string KitRuntimeDir();

}  // namespace detail
}  // namespace SOUI
