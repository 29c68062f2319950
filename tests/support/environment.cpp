/*
 * Sets or removes a process environment variable, using _putenv_s on Windows and setenv or
 * unsetenv elsewhere.
 */
#include "support/environment.h"

#include <cstdlib>

namespace testsupport {

void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());  // "" removes it
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

}  // namespace testsupport
