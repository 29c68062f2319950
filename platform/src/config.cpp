#include "platform/config.h"

#include <mutex>

#include "platform/src/config_source.h"

namespace plat {
namespace {

// Function-local state, so other files' static initialisers may use the configuration; never
// destroyed, so a thread still running while the process ends may read it too.
struct ConfigState {
    std::mutex mutex;
    bool loaded = false;
    PlatformConfig config;
};

ConfigState& State() {
    static ConfigState* const state = new ConfigState;
    return *state;
}

void LoadOnce(ConfigState& state) {
    if (state.loaded)
        return;
    state.loaded = true;
    if (const std::string path = TestSettingsFile(); !path.empty())
        LoadConfigFile(path, &state.config);
}

}  // namespace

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
    if (!(state.config.timeScale > 0))
        state.config.timeScale = 1.0;
}

}  // namespace plat
