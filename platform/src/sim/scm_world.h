// The simulated services as kept in "services.json":
// {"services": {"<name, lower case>": {"name", "display", "binaryPath",
//   "state", "startType", "failStart", "pendingQueries", "pendingLeft", "pid"}},
//  "denyManager": bool}
// Seeded on first use with the services the tunnels need.
#pragma once

#include <json/json.h>

#include <string>

#include "platform/types.h"

namespace plat {
namespace simscm {

constexpr const char kServicesFile[] = "services.json";

// The services object of the file, seeded when new.
Json::Value& Services(Json::Value& file);

// The service's record, or null when there is none.
Json::Value* FindService(Json::Value& file, const std::wstring& name);

// A record for a service that is not there yet.
Json::Value& AddService(Json::Value& file, const std::wstring& name);

// Starts / stops the service as the manager would; returns the Win32 result.
DWORD Start(Json::Value& service);
DWORD Stop(Json::Value& service);

// One status query: the state reported (a pending start moves on).
DWORD QueryState(Json::Value& service);

// The id of the process the service runs in while it is not stopped: its "pid" when set,
// else a fixed number made from its name (a multiple of 4, as Windows gives them).
DWORD ProcessId(const Json::Value& service);

// A restart of the machine: automatic services run, the others are stopped.
void Reboot(Json::Value& file);

}  // namespace simscm
}  // namespace plat
