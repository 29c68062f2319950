// Control calls for the simulated access-control lists.
#include "platform/sim.h"
#include "platform/src/sim/file_security_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat::sim::security {

void SetFileDacl(const std::wstring& path, const std::wstring& sddl) {
    simstate::Transaction tx;
    Json::Value& dacls = tx.Edit(simsecurity::kSecurityFile)["dacls"];
    // PathKey normalizes the path, so "C:/Data/" and "c:\data" address the same entry. An empty
    // sddl removes the entry, which GetFileDacl then reports as file not found.
    const std::string key = simsecurity::PathKey(path);
    if (sddl.empty()) {
        dacls.removeMember(key);
    } else {
        dacls[key] = simutil::ToUtf8(sddl);
    }
    tx.Commit();
}

}  // namespace plat::sim::security
