// The argument vector of this process, for tests that start this test binary again as a child.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The arguments of this process (/proc/self/cmdline), decoded from UTF-8.
std::vector<std::wstring> OwnArguments();

}  // namespace testsupport
