/*
 * Keeps the simulation's record of single-instance names in the names.json file of the state
 * folder. The sim::names setters each open a transaction, change one part of the file and commit.
 * The simnames readers open their own transaction and turn the stored UTF-8 text back into an
 * owner SID or a namespace verdict, so a read sees what a setter last committed.
 */
#include "platform/src/sim/instance_names.h"

#include "platform/sim.h"
#include "platform/src/instance_namespace.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {

namespace simnames {

std::optional<std::wstring> TakenFirstBy(const std::wstring& name) {
    simstate::Transaction tx;
    if (!tx.ok())
        return std::nullopt;
    const Json::Value& taken = tx.Get(kNamesFile)["taken"];
    const std::string key = simutil::ToUtf8(name);
    // A missing "taken" object, or one without this name's UTF-8 key, means no other account made
    // the name first.
    if (!taken.isObject() || !taken.isMember(key))
        return std::nullopt;
    return simutil::FromUtf8(taken[key].asString());
}

bool NamesInNamespace() {
    NamespaceTry found;
    {
        // The transaction is scoped to this block so it has ended before SettleNamespace is
        // called.
        simstate::Transaction tx;
        if (!tx.ok())
            return false;
        const Json::Value& space = tx.Get(kNamesFile)["namespace"];
        if (!space.isObject())
            return false;  // a system without private namespaces
        // Missing fields read as false, 0 or an empty owner.
        found.boundary = space["boundary"].asBool();
        found.created = space["create"].asUInt();
        found.opened = space["open"].asUInt();
        found.owner = simutil::FromUtf8(space["owner"].asString());
    }
    // Every try of the simulated system goes the same way.
    const NamespaceChoice choice = SettleNamespace([&found] { return found; });
    return choice == NamespaceChoice::kMade || choice == NamespaceChoice::kOpened;
}

}  // namespace simnames

namespace sim::names {

void TakeFirst(const std::wstring& name, const std::wstring& ownerSid) {
    simstate::Transaction tx;
    tx.Edit(simnames::kNamesFile)["taken"][simutil::ToUtf8(name)] = simutil::ToUtf8(ownerSid);
    tx.Commit();
}

void SetNamespace(const Namespace& state) {
    simstate::Transaction tx;
    Json::Value& space = tx.Edit(simnames::kNamesFile)["namespace"];
    // Replacing the object first drops keys that a former SetNamespace left behind.
    space = Json::Value(Json::objectValue);
    space["boundary"] = state.boundary;
    space["create"] = static_cast<Json::UInt>(state.create);
    space["open"] = static_cast<Json::UInt>(state.open);
    space["owner"] = simutil::ToUtf8(state.owner);
    tx.Commit();
}

}  // namespace sim::names
}  // namespace plat
