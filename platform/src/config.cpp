#include "platform/config.h"

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace plat {
namespace {

// Function-local state, so other files' static initialisers may use the configuration.
struct ConfigState {
    std::mutex mutex;
    bool loaded = false;
    PlatformConfig config;
};

ConfigState& State() {
    static ConfigState state;
    return state;
}

void LoadOnce(ConfigState& state) {
    if (state.loaded) return;
    state.loaded = true;
    if (const char* path = std::getenv("BRIMLA_PLATFORM"); path && *path) {
        LoadConfigFile(path, &state.config);
    }
}

}  // namespace

bool LoadConfigFile(const std::string& path, PlatformConfig* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();

    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream stream(text.str());
    if (!Json::parseFromStream(builder, stream, &root, &errors) || !root.isObject()) return false;

    PlatformConfig cfg = *out;
    try {
        if (root.isMember("simDir")) cfg.simDir = root["simDir"].asString();
        if (root.isMember("exePathOverride")) cfg.exePathOverride = root["exePathOverride"].asString();
        if (root.isMember("oemCp")) cfg.oemCp = root["oemCp"].asUInt();
        if (root.isMember("ansiCp")) cfg.ansiCp = root["ansiCp"].asUInt();
        if (root.isMember("windowsVersion")) cfg.windowsVersion = root["windowsVersion"].asString();
        if (root.isMember("timeScale")) cfg.timeScale = root["timeScale"].asDouble();
        if (root.isMember("elevated")) cfg.elevated = root["elevated"].asBool();
        if (root.isMember("cpuidEdx1")) cfg.cpuidEdx1 = root["cpuidEdx1"].asInt64();
    } catch (const Json::Exception&) {
        return false;
    }
    if (!(cfg.timeScale > 0)) cfg.timeScale = 1.0;
    *out = cfg;
    return true;
}

PlatformConfig Config() {
    ConfigState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    LoadOnce(state);
    return state.config;
}

void SetConfig(const PlatformConfig& config) {
    ConfigState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.loaded = true;
    state.config = config;
    if (!(state.config.timeScale > 0)) state.config.timeScale = 1.0;
}

}  // namespace plat
