#include "common/service_settings.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

constexpr plat::DWORD kValueSize = 1024;

// Function-local state, so static initialisers elsewhere may read the settings.
struct SettingsState {
    std::mutex mutex;
    std::shared_ptr<const ServiceSettings> settings;
    // Replaced settings stay alive: callers may still hold references to them.
    std::vector<std::shared_ptr<const ServiceSettings>> replaced;
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

void ReadWide(const plat::fs::Path& path, const wchar_t* section, const wchar_t* key,
              std::wstring* value) {
    *value = plat::ini::GetString(section, key, value->c_str(), kValueSize, path);
}

// Keys are ASCII; the file is read in the ANSI code page like every profile.
void ReadKey(const plat::fs::Path& path, const wchar_t* key, std::string* value) {
    const std::wstring current(value->begin(), value->end());
    const std::wstring read = plat::ini::GetString(L"KEY", key, current.c_str(), kValueSize, path);
    std::string narrow;
    narrow.reserve(read.size());
    for (wchar_t c : read) {
        if (c < 0x20 || c > 0x7E)
            return;  // not printable ASCII: keep the default
        narrow.push_back(static_cast<char>(c));
    }
    *value = narrow;
}

}  // namespace

ServiceSettings LoadServiceSettings(const plat::fs::Path& path) {
    ServiceSettings s;
    ReadWide(path, L"HOST", L"API", &s.apiHost);
    ReadWide(path, L"HOST", L"BACKUP", &s.backupHost);
    ReadWide(path, L"HOST", L"PUSH", &s.pushHost);
    s.pushPort = plat::ini::GetInt(L"HOST", L"PUSH_PORT", s.pushPort, path);
    ReadWide(path, L"HOST", L"UPDATE", &s.updateHost);
    ReadWide(path, L"HOST", L"UPDATE_FALLBACK", &s.updateFallbackHost);
    ReadWide(path, L"HOST", L"PAY", &s.payHost);
    ReadWide(path, L"HOST", L"PAY2", &s.secondPayHost);
    ReadWide(path, L"HOST", L"SITE", &s.siteHost);
    ReadWide(path, L"HOST", L"SITE2", &s.secondSiteHost);
    ReadWide(path, L"HOST", L"LOG", &s.logHost);
    ReadWide(path, L"HOST", L"CHAT", &s.chatHost);
    ReadWide(path, L"HOST", L"CHAT_PATH", &s.chatPath);
    ReadWide(path, L"HOST", L"PUBLIC_IP_URL", &s.publicIpUrl);

    ReadKey(path, L"FIELD", &s.fieldKey);
    ReadKey(path, L"STORE", &s.storeKey);
    ReadKey(path, L"LOGIN", &s.loginKey);
    ReadKey(path, L"ROUTE", &s.routeKey);
    ReadKey(path, L"LOG", &s.logKey);
    ReadKey(path, L"FILE", &s.fileKey);

    ReadWide(path, L"L2TP", L"PSK", &s.l2tpPreSharedKey);
    ReadWide(path, L"UPDATE", L"CA_FILE", &s.updateCaFile);
    return s;
}

const ServiceSettings& GetServiceSettings() {
    SettingsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.settings) {
        state.settings = std::make_shared<const ServiceSettings>(
            LoadServiceSettings(plat::fs::ExeDir() + L"service.ini"));
    }
    return *state.settings;
}

void SetServiceSettings(const ServiceSettings& settings) {
    SettingsState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.settings) state.replaced.push_back(state.settings);
    state.settings = std::make_shared<const ServiceSettings>(settings);
}
