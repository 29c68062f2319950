// Control calls for the simulated adapter list and route overlay.
#include "platform/sim.h"
#include "platform/src/sim/net_world.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace iphlp {
namespace {

// Opens a transaction, lets fn edit the named file in place, and commits, so each control call
// below saves exactly one change.
template <typename Fn>
void Change(const char* file, Fn fn) {
    simstate::Transaction tx;
    fn(tx.Edit(file));
    tx.Commit();
}

// Faults are kept under routes["faults"], keyed by "create", "delete" or "read"; a code of 0
// removes the key.
void SetFault(const char* which, DWORD code) {
    Change(simnet::kRoutesFile, [&](Json::Value& routes) {
        if (code == 0) {
            routes["faults"].removeMember(which);
        } else {
            routes["faults"][which] = code;
        }
    });
}

// Reads the added or hidden overlay without committing; a missing list gives an empty vector.
std::vector<MibIpForwardRow> Rows(const char* which) {
    simstate::Transaction tx;
    std::vector<MibIpForwardRow> rows;
    for (const Json::Value& row : tx.Get(simnet::kRoutesFile)[which]) {
        rows.push_back(simnet::RowFromJson(row));
    }
    return rows;
}

}  // namespace

// Replaces the override list as a whole. An empty vector still stores an empty override; only
// UseRealAdapters removes it.
void SetAdapters(const std::vector<IpAdapterInfo>& adapters) {
    Change(simnet::kAdaptersFile, [&](Json::Value& file) {
        Json::Value list(Json::arrayValue);
        for (const IpAdapterInfo& adapter : adapters)
            list.append(simnet::AdapterToJson(adapter));
        file["override"] = list;
    });
}

void UseRealAdapters() {
    Change(simnet::kAdaptersFile, [](Json::Value& file) { file.removeMember("override"); });
}

void FailAdaptersInfo(DWORD code) {
    Change(simnet::kAdaptersFile, [&](Json::Value& file) {
        if (code == 0) {
            file.removeMember("fail");
        } else {
            file["fail"] = code;
        }
    });
}

// A new base also drops the hidden list, so no hidden entries carry over to it; the added list is
// kept.
void SetBaseRoutes(const std::vector<MibIpForwardRow>& rows) {
    Change(simnet::kRoutesFile, [&](Json::Value& routes) {
        Json::Value list(Json::arrayValue);
        for (const MibIpForwardRow& row : rows)
            list.append(simnet::RowToJson(row));
        routes["base"] = list;
        routes.removeMember("hidden");
    });
}

// Removes the base and hidden lists but keeps the added routes, the faults and the deny flag.
void UseRealRoutes() {
    Change(simnet::kRoutesFile, [](Json::Value& routes) {
        routes.removeMember("base");
        routes.removeMember("hidden");
    });
}

void FailNextCreate(DWORD code) {
    SetFault("create", code);
}
void FailNextDelete(DWORD code) {
    SetFault("delete", code);
}
void FailNextTableRead(DWORD code) {
    SetFault("read", code);
}

// The deny key is present only while writes are denied; false removes it.
void DenyRouteWrites(bool deny) {
    Change(simnet::kRoutesFile, [&](Json::Value& routes) {
        if (deny) {
            routes["deny"] = true;
        } else {
            routes.removeMember("deny");
        }
    });
}

std::vector<MibIpForwardRow> AddedRoutes() {
    return Rows("added");
}
std::vector<MibIpForwardRow> HiddenRoutes() {
    return Rows("hidden");
}

}  // namespace iphlp
}  // namespace sim
}  // namespace plat
