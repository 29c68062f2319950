// Start at log-on on this system: the program's value under the user's Run key of the
// simulated registry, which the registry mirrors as the desktop's autostart entry (and keeps
// only when that worked, so reading it back tells the truth).
#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/src/logon_task.h"
#include "platform/src/sim/state_store.h"
#include "platform/src/sim/system_world.h"

namespace plat::autostart {
namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"brimla";

// The Run key (created when missing) with the access asked; 0 and the error on failure.
HKEY OpenRunKey(DWORD access, bool create, DWORD* error) {
    HKEY key = 0;
    *error = create ? Registry().CreateKey(kHkeyCurrentUser, kRunKey, kRegOptionNonVolatile, access,
                                           &key, nullptr)
                    : Registry().OpenKey(kHkeyCurrentUser, kRunKey, 0, access, &key);
    return *error == 0 ? key : 0;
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
    if (RegQueryString(key, kRunValue, &value) != 0 || value != program)
        error = RegSetString(key, kRunValue, program);
    Registry().CloseKey(key);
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
    const std::string elevation = user["elevation"].asString();
    const TokenElevation type = elevation == "default" ? TokenElevation::kDefault
                                : elevation == "full"  ? TokenElevation::kFull
                                                       : TokenElevation::kLimited;
    *yes = HighestRightsAreAdministrator(type, user["administrator"].asBool());
    return 0;
}

}  // namespace plat::autostart
