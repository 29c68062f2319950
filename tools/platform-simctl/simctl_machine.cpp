// platform-simctl cert ... / cmd ... / version / reboot / reset / dir.
#include <cstdio>

#include "platform/sim.h"
#include "platform/sysinfo.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {
namespace {

namespace sim = plat::sim;

// Prints one tab-separated line per store entry, with the columns location, store, SHA-1 and
// subject; the subject is narrowed from wide text.
int CertList(const Args&) {
    for (const sim::certstore::Entry& e : sim::certstore::List()) {
        std::printf("%s\t%s\t%s\t%s\n", e.location.c_str(), e.store.c_str(), e.sha1.c_str(),
                    Narrow(e.subject).c_str());
    }
    return 0;
}

int CertClear(const Args&) {
    sim::certstore::Clear();
    return 0;
}

int CertDeny(const Args& a) {
    // OnOff reads the first argument as on or off, and that switches the denial of the machine
    // stores.
    sim::certstore::DenyMachineStores(OnOff(Arg(a, 0)));
    return 0;
}

int CertFailAdd(const Args& a) {
    sim::certstore::FailNextAdd(static_cast<plat::DWORD>(Number(Arg(a, 0))));
    return 0;
}

// Prints each logged command's result and exit code, then its argv joined by single spaces; the
// ternary keeps a space off the front of the first argument.
int CmdLog(const Args&) {
    for (const sim::commands::Record& r : sim::commands::Log()) {
        std::string line;
        for (const std::wstring& arg : r.argv)
            line += (line.empty() ? "" : " ") + Narrow(arg);
        std::printf("%u\t%u\t%s\n", r.result, r.exitCode, line.c_str());
    }
    return 0;
}

int CmdFail(const Args& a) {
    sim::commands::FailProgram(Wide(Arg(a, 0)), static_cast<plat::DWORD>(Number(Arg(a, 1))));
    return 0;
}

int Version(const Args& a) {
    // With no argument the version is only printed. "default" passes an empty string to
    // SetWindowsVersion, and any other text is passed as given.
    if (!a.empty())
        sim::SetWindowsVersion(a[0] == "default" ? std::string() : a[0]);
    // The version is read back through plat::GetOsVersion, so the printed major.minor.build is
    // what the platform layer reports after any change.
    const plat::OsVersionInfo v = plat::GetOsVersion();
    std::printf("%u.%u.%u\n", v.majorVersion, v.minorVersion, v.buildNumber);
    return 0;
}

int Reboot(const Args&) {
    sim::Reboot();
    return 0;
}

int Reset(const Args&) {
    sim::Reset();
    return 0;
}

int Dir(const Args&) {
    std::printf("%s\n", sim::StateDir().c_str());
    return 0;
}

}  // namespace

// Each entry holds group, subcommand, usage text and handler; "version", "reboot", "reset" and
// "dir" have an empty subcommand.
std::vector<Command> MachineCommands() {
    return {
        {"cert", "list", "", CertList},
        {"cert", "clear", "", CertClear},
        {"cert", "deny", "on|off", CertDeny},
        {"cert", "fail-add", "CODE", CertFailAdd},
        {"cmd", "log", "", CmdLog},
        {"cmd", "fail", "PROGRAM EXIT_CODE (0 ends it)", CmdFail},
        {"version", "", "[VERSION|default]", Version},
        {"reboot", "", "", Reboot},
        {"reset", "", "", Reset},
        {"dir", "", "", Dir},
    };
}

}  // namespace simctl
