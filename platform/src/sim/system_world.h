// Machine-wide settings of the simulated system ("system.json":
// {"windowsVersion": "10.0.19045.1",
//  "desktopUser": {"elevation": "default", "administrator": false}}: the token of the desktop
// session's user, an administrator's split token ("limited") when unset).
#pragma once

namespace plat {
namespace simsys {

constexpr const char kSystemFile[] = "system.json";

}  // namespace simsys
}  // namespace plat
