// The simulated adapter list and route overlay as kept in "adapters.json" and
// "routes.json", shared by the IP Helper backend and the control calls.
#pragma once

#include <json/json.h>

#include "platform/iphlp.h"

namespace plat {
namespace simnet {

constexpr const char kAdaptersFile[] = "adapters.json";
constexpr const char kRoutesFile[] = "routes.json";

Json::Value RowToJson(const MibIpForwardRow& row);
MibIpForwardRow RowFromJson(const Json::Value& value);
// Same destination, mask, next hop and interface.
bool SameRoute(const MibIpForwardRow& a, const MibIpForwardRow& b);

Json::Value AdapterToJson(const IpAdapterInfo& adapter);
IpAdapterInfo AdapterFromJson(const Json::Value& value);

}  // namespace simnet
}  // namespace plat
