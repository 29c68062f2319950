// The simulated access-control lists: the file of the state folder and its path keys.
#pragma once

#include <string>

namespace plat::simsecurity {

inline constexpr char kSecurityFile[] = "security.json";

// A path as the file keys it: lower case, '\' between parts, no trailing '\'.
std::string PathKey(const std::wstring& path);

}  // namespace plat::simsecurity
