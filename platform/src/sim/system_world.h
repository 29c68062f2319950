// Machine-wide settings of the simulated system ("system.json":
// {"windowsVersion": "10.0.19045.1",
//  "desktopUser": {"elevation": "limited", "groups": ["S-1-5-32-545"],
//                  "linked": {"groups": ["S-1-5-32-544", "S-1-5-32-545"]}}}: the token of the
// desktop session's user and its linked token ({"error": <Win32 error>} when it cannot be
// read), an administrator's split token when unset).
#pragma once

namespace plat {
namespace simsys {

constexpr const char kSystemFile[] = "system.json";

}  // namespace simsys
}  // namespace plat
