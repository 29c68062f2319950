// Whether another process holds a lock file (flock), probed without keeping it.
#pragma once

#include <string>

namespace testsupport {

// True while some other open file description holds the file's lock; the probe lets it go at
// once. False for a missing file.
bool LockFileHeld(const std::string& file);

}  // namespace testsupport
