// Parts of the process area shared by the backends: the test overrides.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plat {

// The command line set by SetCommandLineForTest, if any.
std::optional<std::wstring> CommandLineOverride();

// The hook set by SetExitHookForTest (empty when none).
std::function<void(int)> ExitHook();

}  // namespace plat
