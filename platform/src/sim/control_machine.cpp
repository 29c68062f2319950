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

// Clears all simulation state through one transaction; unlike the other calls here, it makes no
// Commit.
void Reset() {
    simstate::Transaction tx;
    tx.RemoveAll();
}

// Makes one commit that drops every RAS connection, the added and hidden route overlays and the
// volatile registry keys, and applies simscm::Reboot to the services file. Base routes, adapters
// and the other files are left as they are.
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
    // An empty version removes the override instead of storing an empty string.
    if (version.empty()) {
        system.removeMember("windowsVersion");
    } else {
        system["windowsVersion"] = version;
    }
    tx.Commit();
}

void SetDesktopUser(const DesktopToken& token) {
    simstate::Transaction tx;
    Json::Value& system = tx.Edit(simsys::kSystemFile);
    // An empty elevation removes the desktop user entirely, whatever groups the token holds.
    if (token.elevation.empty()) {
        system.removeMember("desktopUser");
    } else {
        Json::Value user(Json::objectValue);
        user["elevation"] = token.elevation;
        user["groups"] = Json::Value(Json::arrayValue);
        for (const std::string& sid : token.groups)
            user["groups"].append(sid);
        Json::Value& linked = user["linked"];
        // A nonzero linkedError is stored in place of the linked groups, so the two are never
        // written together.
        if (token.linkedError != 0) {
            linked["error"] = token.linkedError;
        } else {
            linked["groups"] = Json::Value(Json::arrayValue);
            for (const std::string& sid : token.linkedGroups)
                linked["groups"].append(sid);
        }
        system["desktopUser"] = user;
    }
    tx.Commit();
}

}  // namespace sim
}  // namespace plat
