// On Linux the file the environment names (the program runs with the user's own rights).
#include <cstdlib>

#include "platform/src/config_source.h"

namespace plat {

std::string TestSettingsFile() {
    const char* path = std::getenv("BRIMLA_PLATFORM");
    return path ? path : "";
}

}  // namespace plat
