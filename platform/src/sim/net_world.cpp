/*
 * Converts route rows and adapters to and from the JSON objects stored in routes.json and
 * adapters.json, and decides when two route rows are the same route. IPv4 addresses are kept as
 * dotted text and the other fields as plain numbers, under the same key names in both directions.
 */
#include "platform/src/sim/net_world.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simnet {
namespace {

DWORD Address(const Json::Value& value) {
    uint32_t address = 0;
    // The parse result is not checked: address starts at 0, and the row gets whatever ParseIPv4
    // leaves there.
    simutil::ParseIPv4(value.asString(), &address);
    return address;
}

}  // namespace

Json::Value RowToJson(const MibIpForwardRow& row) {
    Json::Value v(Json::objectValue);
    v["dest"] = simutil::FormatIPv4(row.dwForwardDest);
    v["mask"] = simutil::FormatIPv4(row.dwForwardMask);
    v["nextHop"] = simutil::FormatIPv4(row.dwForwardNextHop);
    v["ifIndex"] = row.dwForwardIfIndex;
    v["policy"] = row.dwForwardPolicy;
    v["type"] = row.dwForwardType;
    v["proto"] = row.dwForwardProto;
    v["age"] = row.dwForwardAge;
    v["nextHopAS"] = row.dwForwardNextHopAS;
    v["metric1"] = row.dwForwardMetric1;
    v["metric2"] = row.dwForwardMetric2;
    v["metric3"] = row.dwForwardMetric3;
    v["metric4"] = row.dwForwardMetric4;
    v["metric5"] = row.dwForwardMetric5;
    return v;
}

MibIpForwardRow RowFromJson(const Json::Value& v) {
    MibIpForwardRow row;
    row.dwForwardDest = Address(v["dest"]);
    row.dwForwardMask = Address(v["mask"]);
    row.dwForwardNextHop = Address(v["nextHop"]);
    // A missing key reads as 0, so a partial object still gives a row.
    row.dwForwardIfIndex = v["ifIndex"].asUInt();
    row.dwForwardPolicy = v["policy"].asUInt();
    row.dwForwardType = v["type"].asUInt();
    row.dwForwardProto = v["proto"].asUInt();
    row.dwForwardAge = v["age"].asUInt();
    row.dwForwardNextHopAS = v["nextHopAS"].asUInt();
    row.dwForwardMetric1 = v["metric1"].asUInt();
    row.dwForwardMetric2 = v["metric2"].asUInt();
    row.dwForwardMetric3 = v["metric3"].asUInt();
    row.dwForwardMetric4 = v["metric4"].asUInt();
    row.dwForwardMetric5 = v["metric5"].asUInt();
    return row;
}

bool SameRoute(const MibIpForwardRow& a, const MibIpForwardRow& b) {
    // Policy, type, protocol, age and metrics are ignored, so two rows that differ only in metric
    // are the same route.
    return a.dwForwardDest == b.dwForwardDest && a.dwForwardMask == b.dwForwardMask &&
           a.dwForwardNextHop == b.dwForwardNextHop && a.dwForwardIfIndex == b.dwForwardIfIndex;
}

Json::Value AdapterToJson(const IpAdapterInfo& adapter) {
    Json::Value v(Json::objectValue);
    v["name"] = adapter.adapterName;
    v["description"] = adapter.description;
    v["index"] = adapter.index;
    v["type"] = adapter.type;
    // Clamping keeps HexUpper inside the address array when addressLength is larger than the
    // array.
    const size_t length = std::min<size_t>(adapter.addressLength, sizeof(adapter.address));
    v["mac"] = simutil::HexUpper(adapter.address, length);
    v["ip"] = adapter.ipAddress;
    v["mask"] = adapter.ipMask;
    return v;
}

IpAdapterInfo AdapterFromJson(const Json::Value& v) {
    IpAdapterInfo adapter;
    adapter.adapterName = v["name"].asString();
    adapter.description = v["description"].asString();
    adapter.index = v["index"].asUInt();
    adapter.type = v["type"].asUInt();
    const std::string mac = v["mac"].asString();
    size_t length = 0;
    // Reads two hex digits per byte, so "00155D01020A" gives 6 bytes; an odd last digit, a full
    // array or a pair that sscanf cannot read ends the loop.
    for (size_t i = 0; i + 1 < mac.size() && length < sizeof(adapter.address); i += 2) {
        unsigned byte = 0;
        if (std::sscanf(mac.c_str() + i, "%2x", &byte) != 1)
            break;
        adapter.address[length++] = static_cast<BYTE>(byte);
    }
    adapter.addressLength = static_cast<DWORD>(length);
    adapter.ipAddress = v.get("ip", "0.0.0.0").asString();
    adapter.ipMask = v.get("mask", "0.0.0.0").asString();
    return adapter;
}

}  // namespace simnet
}  // namespace plat
