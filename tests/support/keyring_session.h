// A private desktop session for a child run of the test binary: a session bus of its own with
// an unlocked keyring daemon (gnome-keyring's secret service), and HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR in a folder of the test's. The keyring is kept in that folder, so a later
// session with the same folder finds what an earlier one stored.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace testsupport {

// True when the session's programs (dbus-run-session, gnome-keyring-daemon) are installed.
bool KeyringSessionAvailable();

// Runs this test binary again with only `test` (the full name of a disabled test) in the
// session of `home`, with `env` set for it. The child's exit code (0: its test passed), 1000 +
// the error when it could not start, 2000 when it did not end in time.
plat::DWORD RunInKeyringSession(const std::string& home, const std::string& test,
                                const std::vector<std::pair<std::string, std::string>>& env);

}  // namespace testsupport
