/*
 * Decides whether a program folder is the installed one by reading the installer's record from the
 * uninstall registry key and comparing final paths. RecordedFolder turns the missing cases into
 * success with an empty folder, InFolder builds the program's path from the recorded text, and
 * InstalledProgram chains them, returning the first real error.
 */
#include "common/install_location.h"

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace {

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla";
constexpr wchar_t kInstallLocation[] = L"InstallLocation";

// A missing key or value counts as no record rather than as an error.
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
    // A missing value, or one that is not a string, is handled like a missing key: empty folder
    // and success.
    if (error == plat::kErrorFileNotFound || error == plat::kErrorUnsupportedType) {
        folder->clear();
        return 0;
    }
    return error;
}

// The folder's path with the file's name, one separator between them.
std::wstring InFolder(std::wstring folder, const std::wstring& file) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
#ifdef _WIN32
    return folder + L"\\" + file;
#else
    return folder + L"/" + file;
#endif
}

}  // namespace

plat::DWORD InstalledProgram(const std::wstring& programDir, std::wstring* program) {
    program->clear();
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
    if (running == installedFolder)
        *program = InFolder(recorded, kInstalledProgramFile);
    return 0;
}
