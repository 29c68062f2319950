#include "platform/src/sim/instance_names.h"

#include "platform/sim.h"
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
    if (!taken.isObject() || !taken.isMember(key))
        return std::nullopt;
    return simutil::FromUtf8(taken[key].asString());
}

}  // namespace simnames

namespace sim::names {

void TakeFirst(const std::wstring& name, const std::wstring& ownerSid) {
    simstate::Transaction tx;
    tx.Edit(simnames::kNamesFile)["taken"][simutil::ToUtf8(name)] = simutil::ToUtf8(ownerSid);
    tx.Commit();
}

}  // namespace sim::names
}  // namespace plat
