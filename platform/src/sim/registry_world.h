// The simulated registry as kept in "registry.json":
// {"HKLM": {"<key path, lower case>": {"name": "<spelling>", "volatile": bool,
//   "values": {"<name, lower case>": {"name", "type", "data" (hex)}}}},
//  "HKCU": {...}, "deny": ["HKLM\\<path, lower case>", ...],
//  "withhold": {"HKLM\\<path, lower case>": rights}}
// A hive's own key has the path "". Seeded on first use with the keys a
// Windows machine has.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {
namespace simreg {

constexpr const char kRegistryFile[] = "registry.json";

// The registry content, seeded when new.
Json::Value& Hives(Json::Value& file);

// Splits "HKLM\Path\To\Key" (or HKCU, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER)
// into hive ("HKLM"/"HKCU") and path parts. False for another hive.
bool ParseKeyPath(const std::wstring& text, std::string* hive, std::vector<std::string>* parts);

// Path parts joined with '\' (spelling kept) and the lower-case lookup form.
std::string JoinPath(const std::vector<std::string>& parts);
std::string LowerPath(const std::string& path);

bool KeyExists(const Json::Value& file, const std::string& hive, const std::string& lowerPath);
bool IsDenied(const Json::Value& file, const std::string& hive, const std::string& lowerPath);
// The rights the key's access list withholds from this user (0: none).
DWORD WithheldRights(const Json::Value& file, const std::string& hive,
                     const std::string& lowerPath);

// Creates the key and missing keys above it. Returns 0, or 1021 when a
// non-volatile key would go under a volatile one. *created: the key was new.
DWORD CreatePath(Json::Value& file, const std::string& hive, const std::vector<std::string>& parts,
                 bool isVolatile, bool* created);

// Removes the key and every key below it.
bool RemoveTree(Json::Value& file, const std::string& hive, const std::string& lowerPath);

// Whether the key has keys below it.
bool HasSubKeys(const Json::Value& file, const std::string& hive, const std::string& lowerPath);

// Drops every volatile key (a restart of the machine).
void DropVolatile(Json::Value& file);

}  // namespace simreg
}  // namespace plat
