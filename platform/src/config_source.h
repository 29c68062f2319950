// Where the configuration file of this process is (platform/config.h): one source per backend.
#pragma once

#include <string>

namespace plat {

// The file's UTF-8 path; empty when this process has none.
std::string TestSettingsFile();

}  // namespace plat
