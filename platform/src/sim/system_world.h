// Machine-wide settings of the simulated system ("system.json":
// {"windowsVersion": "10.0.19045.1"}).
#pragma once

namespace plat {
namespace simsys {

constexpr const char kSystemFile[] = "system.json";

}  // namespace simsys
}  // namespace plat
