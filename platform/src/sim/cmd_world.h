// The simulated command runner's record ("commands.log", one JSON object a
// line) and its faults ("commands.json": {"fail": {"<program>": code}}).
#pragma once

#include <string>
#include <vector>

#include "platform/src/sim/state_store.h"
#include "platform/types.h"

namespace plat {
namespace simcmd {

constexpr const char kCommandsLog[] = "commands.log";
constexpr const char kCommandsFile[] = "commands.json";

// "C:\Windows\System32\RASDIAL.EXE" gives "rasdial"; "del.bat" stays "del.bat".
std::string ProgramName(const std::wstring& path);

// Command interpreters and batch files are never run.
bool IsRefused(const std::string& program);
// Programs the simulated system has.
bool IsKnown(const std::string& program);

DWORD ProgramFault(simstate::Transaction& tx, const std::string& program);
void Record(simstate::Transaction& tx, const std::vector<std::wstring>& argv, DWORD result,
            DWORD exitCode);

}  // namespace simcmd
}  // namespace plat
