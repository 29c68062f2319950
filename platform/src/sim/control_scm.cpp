// Control calls for the simulated services.
#include "platform/scm.h"
#include "platform/sim.h"
#include "platform/src/sim/scm_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace sim {
namespace scm {
namespace {

// Every setter below passes the name to simscm::AddService, edits the record it returns in place,
// and commits.
template <typename Fn>
void ChangeService(const std::wstring& name, Fn fn) {
    simstate::Transaction tx;
    fn(simscm::AddService(tx.Edit(simscm::kServicesFile), name));
    tx.Commit();
}

}  // namespace

std::vector<Service> List() {
    simstate::Transaction tx;
    std::vector<Service> out;
    const Json::Value& services = simscm::Services(tx.Edit(simscm::kServicesFile));
    tx.Commit();
    for (const Json::Value& record : services) {
        Service s;
        s.name = simutil::FromUtf8(record["name"].asString());
        s.state = record["state"].asUInt();
        s.startType = record["startType"].asUInt();
        s.failStart = record["failStart"].asUInt();
        // A stopped service reports process id 0 whatever pid is stored; any other state gets
        // simscm::ProcessId of the record.
        s.processId = s.state == kServiceStopped ? 0 : simscm::ProcessId(record);
        out.push_back(s);
    }
    return out;
}

void SetState(const std::wstring& name, DWORD state) {
    ChangeService(name, [&](Json::Value& s) {
        s["state"] = state;
        // Entering start-pending reloads pendingLeft from pendingQueries; any other state sets it
        // to 0.
        s["pendingLeft"] = state == kServiceStartPending ? s["pendingQueries"].asInt() : 0;
    });
}

void SetProcessId(const std::wstring& name, DWORD processId) {
    ChangeService(name, [&](Json::Value& s) { s["pid"] = processId; });
}

void SetStartType(const std::wstring& name, DWORD startType) {
    ChangeService(name, [&](Json::Value& s) { s["startType"] = startType; });
}

void FailStart(const std::wstring& name, DWORD code) {
    ChangeService(name, [&](Json::Value& s) { s["failStart"] = code; });
}

void SetStartPendingQueries(const std::wstring& name, int queries) {
    // Negative counts are stored as 0. The count reaches pendingLeft only through a later SetState
    // to start-pending.
    ChangeService(name, [&](Json::Value& s) { s["pendingQueries"] = queries > 0 ? queries : 0; });
}

void Remove(const std::wstring& name) {
    simstate::Transaction tx;
    Json::Value& services = simscm::Services(tx.Edit(simscm::kServicesFile));
    // Services are keyed by lower-cased name, so removal ignores case, and an unknown name changes
    // nothing.
    services.removeMember(simutil::ToUtf8(simutil::LowerW(name)));
    tx.Commit();
}

void DenyManager(bool deny) {
    simstate::Transaction tx;
    Json::Value& file = tx.Edit(simscm::kServicesFile);
    if (deny) {
        file["denyManager"] = true;
    } else {
        file.removeMember("denyManager");
    }
    tx.Commit();
}

}  // namespace scm
}  // namespace sim
}  // namespace plat
