// The process's environment variables, set by tests for the span of a case.
#pragma once

#include <string>

namespace testsupport {

// Sets the variable; an empty value removes it.
void SetEnvironment(const char* name, const std::string& value);

}  // namespace testsupport
