/*
 * Runs this test binary again inside a private D-Bus session with an unlocked gnome-keyring
 * daemon. RunInKeyringSession points HOME and the XDG data and runtime folders at the test's
 * folder through ScopedVariable objects, which the child inherits and which put the earlier values
 * back when the function returns. The child is dbus-run-session running a shell script that
 * unlocks the daemon, waits until it owns the secrets service name, then execs this binary
 * filtered to one test. The result is the child's exit code, or 1000 plus a start error, or 2000
 * on timeout.
 */
#include "support/keyring_session.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/process.h"
#include "platform/text.h"
#include "support/real_time.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable while it lives, restoring the earlier value after.
class ScopedVariable {
public:
    // Remembers whether the variable existed at all, so the destructor unsets it instead of
    // leaving it set to an empty string.
    ScopedVariable(std::string name, const std::string& value) : m_name(std::move(name)) {
        const char* old = std::getenv(m_name.c_str());
        m_had = old != nullptr;
        if (old)
            m_old = old;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

}  // namespace

bool KeyringSessionAvailable() {
    return fs::exists("/usr/bin/dbus-run-session") && fs::exists("/usr/bin/gnome-keyring-daemon");
}

plat::DWORD RunInKeyringSession(const std::string& home, const std::string& test,
                                const std::vector<std::pair<std::string, std::string>>& env) {
    fs::create_directories(home + "/run");
    // The runtime folder is made owner-only (mode 0700), as XDG_RUNTIME_DIR is expected to be.
    fs::permissions(home + "/run", fs::perms::owner_all);
    std::vector<std::unique_ptr<ScopedVariable>> set;
    set.push_back(std::make_unique<ScopedVariable>("HOME", home));
    set.push_back(std::make_unique<ScopedVariable>("XDG_DATA_HOME", home + "/data"));
    set.push_back(std::make_unique<ScopedVariable>("XDG_RUNTIME_DIR", home + "/run"));
    for (const auto& [name, value] : env)
        set.push_back(std::make_unique<ScopedVariable>(name, value));
    // This binary itself, whatever program path the test's configuration gives.
    const std::wstring self = plat::Utf8ToWide(fs::read_symlink("/proc/self/exe").string());
    // The child starts once the keyring daemon owns the service's name: a call before that
    // would have the bus start a second, locked daemon.
    const std::wstring script =
        L"printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 90\n"
        L"i=0\n"
        L"until dbus-send --session --print-reply --dest=org.freedesktop.DBus "
        L"/org/freedesktop/DBus "
        L"org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | "
        L"grep -q 'boolean true'; do\n"
        L"  i=$((i + 1)); [ $i -gt 1200 ] && exit 91; sleep 0.05\n"
        L"done\n"
        L"exec \"$0\" --gtest_filter=\"$1\" --gtest_also_run_disabled_tests";
    plat::ProcessId pid = 0;
    // Exit code 90 from the script means the daemon could not be started and unlocked; 91 means it
    // still did not own the name after 1200 polls 0.05 s apart, about a minute.
    const plat::DWORD started = plat::StartProcess(
        L"/usr/bin/dbus-run-session",
        {L"dbus-run-session", L"--", L"sh", L"-c", script, self, plat::Utf8ToWide(test)}, &pid);
    if (started != 0)
        return 1000 + started;
    plat::DWORD code = 0;
    if (plat::WaitProcess(pid, RealMs(kRealProcessMs), &code) != plat::kWaitObject0)
        return 2000;
    return code;
}

}  // namespace testsupport
