// Control calls for the simulated certificate stores.
#include "platform/sim.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace certstore {
namespace {

constexpr const char kCertFile[] = "certstore.json";

}  // namespace

// Flattens both locations into one list, with machine entries before user entries; within a
// location, getMemberNames gives the store names in sorted order.
std::vector<Entry> List() {
    simstate::Transaction tx;
    const Json::Value& file = tx.Get(kCertFile);
    std::vector<Entry> out;
    for (const char* location : {"LocalMachine", "CurrentUser"}) {
        // A missing location reads as null, whose member list is empty, so it adds nothing.
        const Json::Value& stores = file[location];
        for (const std::string& store : stores.getMemberNames()) {
            for (const Json::Value& cert : stores[store]) {
                Entry e;
                e.location = location;
                e.store = store;
                e.sha1 = cert["sha1"].asString();
                e.subject = simutil::FromUtf8(cert["subject"].asString());
                for (const Json::Value& usage : cert["usages"])
                    e.usages.push_back(usage.asString());
                out.push_back(e);
            }
        }
    }
    return out;
}

// Only the two location trees are removed; the denyMachine, failAdd and failUsage settings stay as
// they are.
void Clear() {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(kCertFile);
    file.removeMember("LocalMachine");
    file.removeMember("CurrentUser");
    tx.Commit();
}

void DenyMachineStores(bool deny) {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(kCertFile);
    // Clearing removes the key rather than writing false, so the file holds the flag only while it
    // is on.
    if (deny) {
        file["denyMachine"] = true;
    } else {
        file.removeMember("denyMachine");
    }
    tx.Commit();
}

void FailNextAdd(DWORD code) {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(kCertFile);
    // A zero code removes the fault; any other code is stored under failAdd.
    if (code == 0) {
        file.removeMember("failAdd");
    } else {
        file["failAdd"] = code;
    }
    tx.Commit();
}

// Same rule as FailNextAdd: zero removes it, anything else is stored under failUsage.
void FailNextUsage(DWORD code) {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(kCertFile);
    if (code == 0) {
        file.removeMember("failUsage");
    } else {
        file["failUsage"] = code;
    }
    tx.Commit();
}

}  // namespace certstore
}  // namespace sim
}  // namespace plat
