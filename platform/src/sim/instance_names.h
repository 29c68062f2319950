// The simulation's single-instance names that another account made first (Linux): the file of
// the state folder that plat::sim::names writes and the posix single-instance calls read.
#pragma once

#include <optional>
#include <string>

namespace plat::simnames {

inline constexpr char kNamesFile[] = "names.json";

// The owner (SID text) of the object another account made under `name`; none when no other
// account made it.
std::optional<std::wstring> TakenFirstBy(const std::wstring& name);

}  // namespace plat::simnames
