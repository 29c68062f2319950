// Simulated access control of the system's files and folders ("security.json"):
// {"dacls": {"<path in lower case, '\'>": "<SDDL>"}}. A path the simulation holds no list for
// does not exist.
#include "platform/errors.h"
#include "platform/file_security.h"
#include "platform/src/sim/file_security_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat::security {

DWORD GetFileDacl(const std::wstring& path, std::wstring* sddl) {
    if (!sddl || path.empty())
        return kErrorInvalidParameter;
    simstate::Transaction tx;
    if (!tx.ok())
        return simutil::kErrorInternal;
    const Json::Value& dacls = tx.Get(simsecurity::kSecurityFile)["dacls"];
    const std::string key = simsecurity::PathKey(path);
    if (!dacls.isMember(key))
        return kErrorFileNotFound;
    *sddl = simutil::FromUtf8(dacls[key].asString());
    return 0;
}

}  // namespace plat::security
