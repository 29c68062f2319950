// Control calls for the whole simulated machine.
#include "platform/sim.h"
#include "platform/src/sim/net_world.h"
#include "platform/src/sim/ras_world.h"
#include "platform/src/sim/registry_world.h"
#include "platform/src/sim/scm_world.h"
#include "platform/src/sim/state_store.h"
#include "platform/src/sim/system_world.h"

namespace plat {
namespace sim {

std::string StateDir() {
    return simstate::StateDir();
}

void Reset() {
    simstate::Transaction tx;
    tx.RemoveAll();
}

void Reboot() {
    simstate::Transaction tx;
    tx.Edit(simras::kRasFile)["connections"] = Json::Value(Json::arrayValue);
    Json::Value& routes = tx.Edit(simnet::kRoutesFile);
    routes.removeMember("added");
    routes.removeMember("hidden");
    simreg::DropVolatile(simreg::Hives(tx.Edit(simreg::kRegistryFile)));
    simscm::Reboot(tx.Edit(simscm::kServicesFile));
    tx.Commit();
}

void SetWindowsVersion(const std::string& version) {
    simstate::Transaction tx;
    Json::Value& system = tx.Edit(simsys::kSystemFile);
    if (version.empty()) {
        system.removeMember("windowsVersion");
    } else {
        system["windowsVersion"] = version;
    }
    tx.Commit();
}

void SetDesktopUser(const std::string& elevation, bool administrator) {
    simstate::Transaction tx;
    Json::Value& system = tx.Edit(simsys::kSystemFile);
    if (elevation.empty()) {
        system.removeMember("desktopUser");
    } else {
        system["desktopUser"]["elevation"] = elevation;
        system["desktopUser"]["administrator"] = administrator;
    }
    tx.Commit();
}

}  // namespace sim
}  // namespace plat
