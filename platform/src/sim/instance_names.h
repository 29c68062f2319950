// The simulation's single-instance names that another account made first, and its private
// namespace of the names (Linux): the file of the state folder that plat::sim::names writes and
// the posix single-instance calls read.
#pragma once

#include <optional>
#include <string>

namespace plat::simnames {

inline constexpr char kNamesFile[] = "names.json";

// The owner (SID text) of the object another account made under `name` in the global
// namespace; none when no other account made it.
std::optional<std::wstring> TakenFirstBy(const std::wstring& name);

// Whether the names live in the program's private namespace (as the Win32 backend would
// settle it from the simulated system's), rather than in the global namespace only.
bool NamesInNamespace();

}  // namespace plat::simnames
