/*
 * Keeps the simulated RAS connections as records in the JSON array ras["connections"], together
 * with counters for handles, interface indexes and tunnel addresses that live in the same JSON
 * value. The New* functions take and advance those counters. FindConnection turns a handle into an
 * array index, which LookAt and HangUpAt then act on; both may remove the record, so that index is
 * stale afterwards. TunnelAdapters and IsTunnelIfIndex only read the records and count a
 * connection as up when it is connected, or closing with linger left.
 */
#include "platform/src/sim/ras_world.h"

#include "platform/src/sim/sim_host.h"
#include "platform/src/sim/sim_util.h"

namespace plat {
namespace simras {
namespace {

constexpr DWORD kFirstTunnelIfIndex = 100;

// Unlike LookAt, a dialling connection is not up here, so it gets no adapter; a closing one counts
// only while linger is above zero.
bool IsUp(const Json::Value& conn) {
    const std::string state = conn["state"].asString();
    return state == kStateConnected || (state == kStateClosing && conn["linger"].asInt() > 0);
}

// Later connections shift down by one, so a caller walking indices must look at the same index
// again after a removal.
void RemoveAt(Json::Value& ras, int index) {
    Json::Value removed;
    ras["connections"].removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
}

}  // namespace

// Maps strategy 7, 3 and 1 to the IKEv2, L2TP and PPTP miniport names; any other value gets the
// plain "WAN Miniport".
std::string DeviceName(DWORD strategy) {
    switch (strategy) {
        case 7:
            return "WAN Miniport (IKEv2)";
        case 3:
            return "WAN Miniport (L2TP)";
        case 1:
            return "WAN Miniport (PPTP)";
        default:
            return "WAN Miniport";
    }
}

HRASCONN NewHandle(Json::Value& ras) {
    // The counter is stored in the file and starts at 0x1000, so each call, in any process sharing
    // the file, gets the next value.
    Json::UInt64 next = ras.get("nextHandle", Json::UInt64(0x1000)).asUInt64();
    ras["nextHandle"] = Json::UInt64(next + 1);
    return static_cast<HRASCONN>(next);
}

DWORD NewIfIndex(Json::Value& ras) {
    // Starts from the stored counter (100 at first) and steps past any index the host already uses
    // or any connection record holds, whatever its state; the counter is then set one past the
    // result.
    DWORD next = ras.get("nextIfIndex", kFirstTunnelIfIndex).asUInt();
    for (;;) {
        bool used = simhost::InterfaceIndexInUse(next);
        for (const Json::Value& conn : ras["connections"]) {
            if (conn["ifIndex"].asUInt() == next)
                used = true;
        }
        if (!used)
            break;
        ++next;
    }
    ras["nextIfIndex"] = next + 1;
    return next;
}

std::string NewTunnelAddress(Json::Value& ras) {
    const unsigned n = ras.get("nextAddress", 0u).asUInt();
    ras["nextAddress"] = (n + 1) % (254u * 256u);
    return "10.255." + std::to_string(n / 254) + "." + std::to_string(n % 254 + 1);
}

int FindConnection(const Json::Value& ras, HRASCONN handle) {
    const Json::Value& conns = ras["connections"];
    for (Json::ArrayIndex i = 0; i < conns.size(); ++i) {
        if (conns[i]["handle"].asUInt64() == static_cast<Json::UInt64>(handle)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsStuck(const Json::Value& ras, const std::string& entryUtf8) {
    // Both sides are lowered, so entry names in ras["stuck"] match whatever their case.
    const std::string key = simutil::LowerA(entryUtf8);
    for (const Json::Value& name : ras["stuck"]) {
        if (simutil::LowerA(name.asString()) == key)
            return true;
    }
    return false;
}

bool IsAbandonedDial(const Json::Value& conn) {
    if (conn["state"].asString() != kStateDialling)
        return false;
    return simhost::ProcessGone(conn[simhost::ProcessIdKey()].asInt());
}

bool LookAt(Json::Value& ras, int index) {
    Json::Value& conn = ras["connections"][static_cast<Json::ArrayIndex>(index)];
    const std::string state = conn["state"].asString();
    if (state == kStateConnected)
        return true;
    if (state == kStateDialling) {
        if (!IsAbandonedDial(conn))
            return true;
        RemoveAt(ras, index);
        return false;
    }
    if (state != kStateClosing)
        return false;
    // A closing record with linger 2 answers true twice (linger 1, then 0) and is removed on the
    // third look.
    const int linger = conn["linger"].asInt();
    if (linger > 0) {
        conn["linger"] = linger - 1;
        return true;
    }
    RemoveAt(ras, index);
    return false;
}

void HangUpAt(Json::Value& ras, int index) {
    Json::Value& conn = ras["connections"][static_cast<Json::ArrayIndex>(index)];
    const std::string state = conn["state"].asString();
    // A dropped connection is removed even when its entry is stuck; for other states the stuck
    // check comes first.
    if (state != kStateDropped && IsStuck(ras, conn["entry"].asString()))
        return;
    // A closing connection keeps its remaining linger; a second hang-up does not restart it.
    if (state == kStateClosing)
        return;
    const int linger = ras["faults"]["hangUpLinger"].asInt();
    // Only a connected one lingers; a dial, a dropped one or a connected one with no configured
    // linger is removed at once.
    if (state == kStateConnected && linger > 0) {
        conn["state"] = kStateClosing;
        conn["linger"] = linger;
        return;
    }
    RemoveAt(ras, index);
}

std::vector<IpAdapterInfo> TunnelAdapters(const Json::Value& ras) {
    std::vector<IpAdapterInfo> out;
    for (const Json::Value& conn : ras["connections"]) {
        if (!IsUp(conn))
            continue;
        IpAdapterInfo info;
        info.adapterName = conn["guid"].asString();
        info.description =
            conn["entry"].asString() + " (" + DeviceName(conn["strategy"].asUInt()) + ")";
        info.addressLength = 0;
        info.index = conn["ifIndex"].asUInt();
        info.type = kIfTypePpp;
        info.ipAddress = conn["ip"].asString();
        info.ipMask = "255.255.255.255";
        out.push_back(info);
    }
    return out;
}

bool IsTunnelIfIndex(const Json::Value& ras, DWORD ifIndex) {
    for (const Json::Value& conn : ras["connections"]) {
        if (IsUp(conn) && conn["ifIndex"].asUInt() == ifIndex)
            return true;
    }
    return false;
}

}  // namespace simras
}  // namespace plat
