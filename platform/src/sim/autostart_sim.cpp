// Start at log-on on this system: the program's value under the user's Run key of the
// simulated registry, which the registry mirrors as the desktop's autostart entry (and keeps
// only when that worked, so reading it back tells the truth).
#include <memory>
#include <string>
#include <utility>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sim.h"
#include "platform/src/logon_task.h"
#include "platform/src/sim/state_store.h"
#include "platform/src/sim/system_world.h"

namespace plat::autostart {
namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"brimla";

// The Run key (created when missing) with the access asked; 0 and the error on failure.
HKEY OpenRunKey(DWORD access, bool create, DWORD* error) {
    // The returned 0 doubles as failure: callers test the key first and only then read *error.
    HKEY key = 0;
    *error = create ? Registry().CreateKey(kHkeyCurrentUser, kRunKey, kRegOptionNonVolatile, access,
                                           &key, nullptr)
                    : Registry().OpenKey(kHkeyCurrentUser, kRunKey, 0, access, &key);
    return *error == 0 ? key : 0;
}

// A token of the simulated desktop user, as system.json holds it.
class SimToken : public UserToken {
public:
    SimToken(Json::Value token, bool linked) : m_token(std::move(token)), m_linked(linked) {}

    DWORD Elevation(TokenElevation* type) const override {
        const std::string elevation = m_token["elevation"].asString();
        // The linked half reports the opposite elevation: a full token's other half is limited,
        // and a limited one's is full.
        if (m_linked) {  // the other half of the split token
            *type = elevation == "full" ? TokenElevation::kLimited : TokenElevation::kFull;
            return 0;
        }
        if (elevation == "default")
            *type = TokenElevation::kDefault;
        else if (elevation == "full")
            *type = TokenElevation::kFull;
        else if (elevation == "limited")
            *type = TokenElevation::kLimited;
        else
            return kErrorInvalidParameter;
        return 0;
    }

    DWORD HoldsAdministrators(bool* yes) const override {
        // The linked half's groups come from the nested "linked" object. The answer is whether any
        // string entry equals the Administrators SID.
        const Json::Value& groups = m_linked ? m_token["linked"]["groups"] : m_token["groups"];
        *yes = false;
        for (const Json::Value& sid : groups)
            if (sid.isString() && sid.asString() == sim::kSidAdministrators)
                *yes = true;
        return 0;
    }

    DWORD Linked(std::unique_ptr<UserToken>* linked) const override {
        const Json::Value& other = m_token["linked"];
        // There is no link from a linked token, from a default-elevation one, or when "linked" is
        // missing. An "error" member lets a test make the lookup fail with that code.
        if (m_linked || m_token["elevation"].asString() == "default" || !other.isObject())
            return kErrorNoSuchLogonSession;
        if (other.isMember("error"))
            return other["error"].asUInt();
        *linked = std::make_unique<SimToken>(m_token, true);
        return 0;
    }

private:
    Json::Value m_token;
    bool m_linked;
};

// The default desktop user: an administrator's limited token.
Json::Value AdministratorsSplitToken() {
    // A limited token in Users only, whose linked half holds both Administrators and Users.
    Json::Value user;
    user["elevation"] = "limited";
    user["groups"].append(sim::kSidUsers);
    user["linked"]["groups"].append(sim::kSidAdministrators);
    user["linked"]["groups"].append(sim::kSidUsers);
    return user;
}

}  // namespace

DWORD Query(const std::wstring& program, bool* on) {
    if (!on)
        return kErrorInvalidParameter;
    *on = false;
    DWORD error = 0;
    const HKEY key = OpenRunKey(kKeyQueryValue, false, &error);
    if (!key)
        return error == kErrorFileNotFound ? 0 : error;
    std::wstring value;
    error = RegQueryString(key, kRunValue, &value);
    Registry().CloseKey(key);
    // A missing value, or one of a non-string type, also counts as off; other read errors are
    // returned with *on left false.
    if (error == kErrorFileNotFound || error == kErrorUnsupportedType)
        return 0;
    *on = error == 0 && value == program;
    return error;
}

DWORD Enable(const std::wstring& program, std::wstring* entry) {
    DWORD error = 0;
    const HKEY key = OpenRunKey(kKeyQueryValue | kKeySetValue, true, &error);
    if (!key)
        return error;
    std::wstring value;
    // Written only when the value is absent, unreadable or different, so enabling twice does not
    // rewrite it.
    if (RegQueryString(key, kRunValue, &value) != 0 || value != program)
        error = RegSetString(key, kRunValue, program);
    Registry().CloseKey(key);
    // The entry path (HKCU, the Run key, then the value name) is reported only on success.
    if (error == 0 && entry)
        *entry = std::wstring(L"HKCU\\") + kRunKey + L"\\" + kRunValue;
    return error;
}

DWORD Disable() {
    DWORD error = 0;
    const HKEY key = OpenRunKey(kKeySetValue, false, &error);
    if (!key)
        return error == kErrorFileNotFound ? 0 : error;
    error = Registry().DeleteValue(key, kRunValue);
    Registry().CloseKey(key);
    // Deleting an absent value succeeds, so Disable can be called repeatedly.
    return error == kErrorFileNotFound ? 0 : error;
}

DWORD DesktopUserCanElevate(bool* yes) {
    if (!yes)
        return kErrorInvalidParameter;
    Json::Value user;
    {
        simstate::Transaction tx;
        user = tx.Get(simsys::kSystemFile)["desktopUser"];
    }
    // Without a desktopUser object in the system file, the default split administrator token is
    // used.
    if (!user.isObject())
        user = AdministratorsSplitToken();
    return HighestRightsAreAdministrator(SimToken(user, false), yes);
}

}  // namespace plat::autostart
