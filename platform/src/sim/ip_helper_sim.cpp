// IP Helper over this machine's adapters and routes, with the simulated
// tunnels added to the adapter list and route writes kept in an overlay.
#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/src/sim/net_world.h"
#include "platform/src/sim/ras_world.h"
#include "platform/src/sim/sim_host.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;

using simstate::Transaction;

// An address in network byte order as a number that sorts as the address does.
DWORD HostOrder(DWORD networkOrder) {
    unsigned char b[4];
    std::memcpy(b, &networkOrder, sizeof b);
    return (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | DWORD(b[3]);
}

// Takes a one-shot fault of routes.json; 0 when none is set.
DWORD TakeFault(Json::Value& routes, const char* which) {
    const DWORD code = routes["faults"][which].asUInt();
    // Removing the entry is what makes the fault one-shot, but the removal only lasts if the
    // caller commits, which is why each caller commits before returning the code.
    if (code != 0)
        routes["faults"].removeMember(which);
    return code;
}

std::vector<IpAdapterInfo> AdapterList(Transaction& tx) {
    const Json::Value& adapters = tx.Get(simnet::kAdaptersFile);
    std::vector<IpAdapterInfo> list;
    // An "override" array replaces this machine's adapters altogether; the simulated tunnels are
    // added in either case.
    if (adapters.isMember("override")) {
        for (const Json::Value& a : adapters["override"])
            list.push_back(simnet::AdapterFromJson(a));
    } else {
        list = simhost::MachineAdapters();
    }
    for (const IpAdapterInfo& tunnel : simras::TunnelAdapters(tx.Get(simras::kRasFile))) {
        list.push_back(tunnel);
    }
    // The sort is stable, so adapters sharing an index keep the order they were added in, with
    // machine or override adapters before tunnels.
    std::stable_sort(list.begin(), list.end(), [](const IpAdapterInfo& a, const IpAdapterInfo& b) {
        return a.index < b.index;
    });
    return list;
}

// The base table (real or set) without the hidden rows, then the added ones.
DWORD RouteList(Transaction& tx, std::vector<MibIpForwardRow>* rows) {
    const Json::Value& routes = tx.Get(simnet::kRoutesFile);
    std::vector<MibIpForwardRow> baseRows;
    // A "base" array stands in for the machine's table; a failing MachineRoutes call is returned
    // before rows is cleared.
    if (routes.isMember("base")) {
        for (const Json::Value& r : routes["base"])
            baseRows.push_back(simnet::RowFromJson(r));
    } else if (const DWORD error = simhost::MachineRoutes(&baseRows); error != 0) {
        return error;
    }
    rows->clear();
    for (const MibIpForwardRow& row : baseRows) {
        bool hidden = false;
        // A base row is hidden when any "hidden" entry matches it by SameRoute, so a difference in
        // metric or type does not keep it visible.
        for (const Json::Value& h : routes["hidden"]) {
            hidden = hidden || simnet::SameRoute(row, simnet::RowFromJson(h));
        }
        if (!hidden)
            rows->push_back(row);
    }
    // Added rows follow the base rows unsorted and are not checked against "hidden".
    for (const Json::Value& a : routes["added"])
        rows->push_back(simnet::RowFromJson(a));
    return 0;
}

bool KnownInterface(Transaction& tx, DWORD ifIndex, const std::vector<MibIpForwardRow>& rows) {
    // Interface index 0 is never accepted; any other index counts if an adapter, a current route
    // row or the host uses it.
    if (ifIndex == 0)
        return false;
    for (const IpAdapterInfo& adapter : AdapterList(tx)) {
        if (adapter.index == ifIndex)
            return true;
    }
    for (const MibIpForwardRow& row : rows) {
        if (row.dwForwardIfIndex == ifIndex)
            return true;
    }
    return simhost::InterfaceIndexInUse(ifIndex);
}

bool WritesDenied(Transaction& tx) {
    // Writes need an elevated config, and a "deny" flag in routes.json refuses them even then.
    return !Config().elevated || tx.Get(simnet::kRoutesFile)["deny"].asBool();
}

class SimIpHelper : public IIpHelper {
public:
    DWORD GetAdaptersInfo(std::vector<IpAdapterInfo>* buffer, DWORD* bytes) override {
        if (!bytes)
            return kErrorInvalidParameter;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        // Unlike the route faults, "fail" is not removed, so every call returns it while it is
        // set.
        const DWORD fault = tx.Get(simnet::kAdaptersFile)["fail"].asUInt();
        if (fault != 0)
            return fault;
        std::vector<IpAdapterInfo> list = AdapterList(tx);
        if (list.empty())
            return kErrorNoData;
        // Size query: with 3 adapters, need is 3 * kIpAdapterInfoSize, and a null buffer or a
        // smaller *bytes gets that value back so the caller can retry.
        const DWORD need = static_cast<DWORD>(list.size()) * kIpAdapterInfoSize;
        if (!buffer || *bytes < need) {
            *bytes = need;
            return kErrorBufferOverflow;
        }
        *buffer = std::move(list);
        return 0;
    }

    DWORD GetIpForwardTable(MibIpForwardTable* table, DWORD* bytes, bool order) override {
        if (!bytes)
            return kErrorInvalidParameter;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        // The file is edited rather than read because taking the "read" fault changes it.
        Json::Value& routes = tx.Edit(simnet::kRoutesFile);
        if (const DWORD fault = TakeFault(routes, "read"); fault != 0) {
            return tx.Commit() ? fault : kErrorInternal;
        }
        std::vector<MibIpForwardRow> rows;
        if (const DWORD error = RouteList(tx, &rows); error != 0)
            return error;
        const DWORD need =
            kIpForwardTableHeaderSize + static_cast<DWORD>(rows.size()) * kIpForwardRowSize;
        // Same size protocol as the adapters plus the table header: 2 rows need
        // kIpForwardTableHeaderSize + 2 * kIpForwardRowSize.
        if (!table || *bytes < need) {
            *bytes = need;
            return kErrorInsufficientBuffer;
        }
        if (order) {
            auto key = [](const MibIpForwardRow& r) {
                return std::make_tuple(HostOrder(r.dwForwardDest), HostOrder(r.dwForwardMask),
                                       r.dwForwardPolicy, HostOrder(r.dwForwardNextHop));
            };
            std::stable_sort(rows.begin(), rows.end(),
                             [&](const MibIpForwardRow& a, const MibIpForwardRow& b) {
                                 return key(a) < key(b);
                             });
        }
        table->dwNumEntries = static_cast<DWORD>(rows.size());
        table->table = std::move(rows);
        return 0;
    }

    DWORD CreateIpForwardEntry(const MibIpForwardRow& row) override {
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        if (WritesDenied(tx))
            return kErrorAccessDenied;
        Json::Value& routes = tx.Edit(simnet::kRoutesFile);
        if (const DWORD fault = TakeFault(routes, "create"); fault != 0) {
            return tx.Commit() ? fault : kErrorInternal;
        }
        std::vector<MibIpForwardRow> rows;
        if (const DWORD error = RouteList(tx, &rows); error != 0)
            return error;
        if ((row.dwForwardDest & ~row.dwForwardMask) != 0 ||
            !KnownInterface(tx, row.dwForwardIfIndex, rows)) {
            return kErrorInvalidParameter;
        }
        // Only visible rows count as existing, so a hidden real row can be created again.
        for (const MibIpForwardRow& existing : rows) {
            if (simnet::SameRoute(existing, row))
                return kErrorObjectAlreadyExists;
        }
        // A real row that was deleted comes back; anything else is added.
        Json::Value& hidden = routes["hidden"];
        for (Json::ArrayIndex i = 0; i < hidden.size(); ++i) {
            if (simnet::SameRoute(simnet::RowFromJson(hidden[i]), row)) {
                Json::Value removed;
                hidden.removeIndex(i, &removed);
                return tx.Commit() ? 0 : kErrorInternal;
            }
        }
        routes["added"].append(simnet::RowToJson(row));
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD DeleteIpForwardEntry(const MibIpForwardRow& row) override {
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        if (WritesDenied(tx))
            return kErrorAccessDenied;
        Json::Value& routes = tx.Edit(simnet::kRoutesFile);
        if (const DWORD fault = TakeFault(routes, "delete"); fault != 0) {
            return tx.Commit() ? fault : kErrorInternal;
        }
        Json::Value& added = routes["added"];
        // A row this overlay added is just dropped from "added"; only rows of the base table get
        // hidden.
        for (Json::ArrayIndex i = 0; i < added.size(); ++i) {
            if (simnet::SameRoute(simnet::RowFromJson(added[i]), row)) {
                Json::Value removed;
                added.removeIndex(i, &removed);
                return tx.Commit() ? 0 : kErrorInternal;
            }
        }
        std::vector<MibIpForwardRow> rows;
        if (const DWORD error = RouteList(tx, &rows); error != 0)
            return error;
        for (const MibIpForwardRow& visible : rows) {
            if (simnet::SameRoute(visible, row)) {
                routes["hidden"].append(simnet::RowToJson(visible));
                return tx.Commit() ? 0 : kErrorInternal;
            }
        }
        return kErrorNotFound;
    }
};

}  // namespace

IIpHelper& IpHelper() {
    // One instance per process, built on the first call.
    static SimIpHelper helper;
    return helper;
}

}  // namespace plat
