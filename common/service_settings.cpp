/*
 * Loads the deployment settings from an INI snapshot into a ServiceSettings whose defaults fill
 * any gap, and keeps the settings in force behind a mutex. The first GetServiceSettings call loads
 * service.ini from the program folder; SetServiceSettings swaps in a copy. References returned
 * earlier stay valid, since every replaced copy is kept.
 */
#include "common/service_settings.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

// The size passed to each string read of the file.
constexpr plat::DWORD kValueSize = 1024;

// Function-local state, so static initialisers elsewhere may read the settings.
struct SettingsState {
    std::mutex mutex;
    // Null until the first get or set; a set before any get means the file is never read.
    std::shared_ptr<const ServiceSettings> settings;
    // Replaced settings stay alive: callers may still hold references to them.
    std::vector<std::shared_ptr<const ServiceSettings>> replaced;
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

void ReadWide(const plat::ini::ProfileSnapshot& file, const wchar_t* section, const wchar_t* key,
              std::wstring* value) {
    *value = file.GetString(section, key, value->c_str(), kValueSize);
}

// Keys are ASCII; the file is read in the ANSI code page like every profile.
void ReadKey(const plat::ini::ProfileSnapshot& file, const wchar_t* key, std::string* value) {
    // The default is widened character by character, which keeps ASCII as it is.
    const std::wstring current(value->begin(), value->end());
    const std::wstring read = file.GetString(L"KEY", key, current.c_str(), kValueSize);
    std::string narrow;
    narrow.reserve(read.size());
    // One character outside 0x20 to 0x7E rejects the whole value, so "ab<tab>c" keeps the default.
    // An entry that is present but empty gives an empty key.
    for (wchar_t c : read) {
        if (c < 0x20 || c > 0x7E)
            return;  // not printable ASCII: keep the default
        narrow.push_back(static_cast<char>(c));
    }
    *value = narrow;
}

}  // namespace

ServiceSettings LoadServiceSettings(const plat::fs::Path& path) {
    const plat::ini::ProfileSnapshot file(path);  // the file is read once
    ServiceSettings s;
    ReadWide(file, L"HOST", L"API", &s.apiHost);
    ReadWide(file, L"HOST", L"BACKUP", &s.backupHost);
    ReadWide(file, L"HOST", L"PUSH", &s.pushHost);
    s.pushPort = file.GetInt(L"HOST", L"PUSH_PORT", s.pushPort);
    ReadWide(file, L"HOST", L"UPDATE", &s.updateHost);
    ReadWide(file, L"HOST", L"UPDATE_FALLBACK", &s.updateFallbackHost);
    ReadWide(file, L"HOST", L"PAY", &s.payHost);
    ReadWide(file, L"HOST", L"PAY2", &s.secondPayHost);
    ReadWide(file, L"HOST", L"SITE", &s.siteHost);
    ReadWide(file, L"HOST", L"SITE2", &s.secondSiteHost);
    ReadWide(file, L"HOST", L"LOG", &s.logHost);
    ReadWide(file, L"HOST", L"CHAT", &s.chatHost);
    ReadWide(file, L"HOST", L"CHAT_PATH", &s.chatPath);
    ReadWide(file, L"HOST", L"PUBLIC_IP_URL", &s.publicIpUrl);

    ReadKey(file, L"FIELD", &s.fieldKey);
    ReadKey(file, L"STORE", &s.storeKey);
    ReadKey(file, L"LOGIN", &s.loginKey);
    ReadKey(file, L"ROUTE", &s.routeKey);
    ReadKey(file, L"LOG", &s.logKey);
    ReadKey(file, L"FILE", &s.fileKey);

    ReadWide(file, L"L2TP", L"PSK", &s.l2tpPreSharedKey);
    ReadWide(file, L"UPDATE", L"CA_FILE", &s.updateCaFile);
    return s;
}

const ServiceSettings& GetServiceSettings() {
    SettingsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Loaded under the lock, so concurrent first calls read the file only once.
    if (!state.settings) {
        state.settings = std::make_shared<const ServiceSettings>(
            LoadServiceSettings(plat::fs::ExeDir() + L"service.ini"));
    }
    return *state.settings;
}

void SetServiceSettings(const ServiceSettings& settings) {
    SettingsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.settings)
        state.replaced.push_back(state.settings);
    // Stores a copy; later changes to the argument do not affect the settings in force.
    state.settings = std::make_shared<const ServiceSettings>(settings);
}
