/*
 * Decides whether an owner SID is this program's and hands notes of foreign names to a sink that
 * may be set at any time. One shared ForeignNames, guarded by its mutex, holds the sink, the names
 * already noted and the notes made before a sink was set.
 */
#include "platform/src/instance_owner.h"

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace plat {
namespace {

struct ForeignNames {
    std::mutex lock;
    ForeignNameSink sink;
    std::set<std::wstring> noted;
    std::vector<std::pair<std::wstring, std::wstring>> waiting;  // for a sink to come
};

// Never destroyed: a note may come from a thread that outlives static destruction.
ForeignNames& Foreign() {
    static auto* names = new ForeignNames;
    return *names;
}

}  // namespace

bool IsOurOwner(std::wstring_view ownerSid) {
    // Exact comparison of the SID text, so "" never matches.
    return ownerSid == kAdministratorsSid || ownerSid == kLocalSystemSid;
}

void NoteForeignName(const std::wstring& name, const std::wstring& ownerSid) {
    ForeignNames& names = Foreign();
    ForeignNameSink sink;
    {
        std::lock_guard<std::mutex> guard(names.lock);
        // Notes are deduplicated by name alone: a later note of the same name with another owner
        // is dropped.
        if (!names.noted.insert(name).second)
            return;
        if (!names.sink) {
            names.waiting.emplace_back(name, ownerSid);
            return;
        }
        sink = names.sink;
    }
    // The sink runs outside the lock, so it may call back into these functions.
    sink(name, ownerSid);
}

void SetForeignNameSink(ForeignNameSink sink) {
    ForeignNames& names = Foreign();
    std::vector<std::pair<std::wstring, std::wstring>> waiting;
    {
        std::lock_guard<std::mutex> guard(names.lock);
        names.sink = sink;
        // Setting an empty sink leaves waiting notes in place for the next one.
        if (sink)
            waiting.swap(names.waiting);
    }
    for (const auto& [name, owner] : waiting)
        sink(name, owner);
}

}  // namespace plat
