#include "common/install_location.h"

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla";
constexpr wchar_t kInstallLocation[] = L"InstallLocation";

bool NotThere(plat::DWORD error) {
    return error == plat::kErrorFileNotFound || error == plat::kErrorPathNotFound;
}

// The recorded folder; "" when there is no record of it.
plat::DWORD RecordedFolder(std::wstring* folder) {
    plat::IRegistry& registry = plat::Registry();
    plat::HKEY key = 0;
    plat::DWORD error =
        registry.OpenKey(plat::kHkeyLocalMachine, kUninstallKey, 0, plat::kKeyQueryValue, &key);
    if (error != 0)
        return NotThere(error) ? 0 : error;
    error = plat::RegQueryString(key, kInstallLocation, folder);
    registry.CloseKey(key);
    if (error == plat::kErrorFileNotFound || error == plat::kErrorUnsupportedType) {
        folder->clear();
        return 0;
    }
    return error;
}

}  // namespace

plat::DWORD IsInstalledProgram(const std::wstring& programDir, bool* installed) {
    *installed = false;
    std::wstring recorded;
    if (const plat::DWORD error = RecordedFolder(&recorded))
        return error;
    if (recorded.empty())
        return 0;
    std::wstring installedFolder;
    if (const plat::DWORD error = plat::fs::FinalPath(recorded, &installedFolder))
        return NotThere(error) ? 0 : error;
    std::wstring running;
    if (const plat::DWORD error = plat::fs::FinalPath(programDir, &running))
        return error;
    *installed = running == installedFolder;
    return 0;
}
