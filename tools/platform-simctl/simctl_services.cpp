// platform-simctl svc ...: the simulated services.
#include <cstdio>

#include "platform/scm.h"
#include "platform/sim.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {
namespace {

namespace scm = plat::sim::scm;

// Maps a command-line word to a service-state constant; an unknown word throws UsageError, so "svc
// set" rejects it. StateName maps back the other way.
plat::DWORD State(const std::string& text) {
    if (text == "stopped")
        return plat::kServiceStopped;
    if (text == "start-pending")
        return plat::kServiceStartPending;
    if (text == "stop-pending")
        return plat::kServiceStopPending;
    if (text == "running")
        return plat::kServiceRunning;
    throw UsageError();
}

// Maps "auto", "demand" and "disabled" to start-type constants; any other word throws UsageError.
plat::DWORD StartType(const std::string& text) {
    if (text == "auto")
        return plat::kServiceAutoStart;
    if (text == "demand")
        return plat::kServiceDemandStart;
    if (text == "disabled")
        return plat::kServiceDisabled;
    throw UsageError();
}

// Values outside the four known states print "?".
const char* StateName(plat::DWORD state) {
    switch (state) {
        case plat::kServiceStopped:
            return "stopped";
        case plat::kServiceStartPending:
            return "start-pending";
        case plat::kServiceStopPending:
            return "stop-pending";
        case plat::kServiceRunning:
            return "running";
        default:
            return "?";
    }
}

const char* StartTypeName(plat::DWORD type) {
    switch (type) {
        case plat::kServiceAutoStart:
            return "auto";
        case plat::kServiceDemandStart:
            return "demand";
        case plat::kServiceDisabled:
            return "disabled";
        default:
            return "?";
    }
}

// Prints name, state and start type on each line; the pid and the start-failure code are added
// only when nonzero.
int List(const Args&) {
    for (const scm::Service& s : scm::List()) {
        std::printf("%s\t%s\t%s", Narrow(s.name).c_str(), StateName(s.state),
                    StartTypeName(s.startType));
        if (s.processId != 0)
            std::printf("\tpid %u", s.processId);
        if (s.failStart != 0)
            std::printf("\tfails %u", s.failStart);
        std::printf("\n");
    }
    return 0;
}

// svc set NAME [state S] [start T]
int Set(const Args& a) {
    const std::wstring name = Wide(Arg(a, 0));
    // The arguments after the name must come as word/value pairs, so the count must be odd and at
    // least 3. For example, "NAME state running" has 3 and passes, but "NAME state" has 2 and is
    // rejected.
    if (a.size() < 3 || a.size() % 2 == 0)
        throw UsageError();
    // Pairs are applied in the order given, so a later pair for the same word overrides an earlier
    // one. A bad word or value throws after the earlier pairs are already applied.
    for (size_t i = 1; i + 1 < a.size(); i += 2) {
        if (a[i] == "state") {
            scm::SetState(name, State(a[i + 1]));
        } else if (a[i] == "start") {
            scm::SetStartType(name, StartType(a[i + 1]));
        } else if (a[i] == "pid") {
            scm::SetProcessId(name, static_cast<plat::DWORD>(Number(a[i + 1])));
        } else {
            throw UsageError();
        }
    }
    return 0;
}

int FailStart(const Args& a) {
    scm::FailStart(Wide(Arg(a, 0)), static_cast<plat::DWORD>(Number(Arg(a, 1))));
    return 0;
}

int Pending(const Args& a) {
    // The query count is cast to int before it reaches SetStartPendingQueries.
    scm::SetStartPendingQueries(Wide(Arg(a, 0)), static_cast<int>(Number(Arg(a, 1))));
    return 0;
}

int Remove(const Args& a) {
    scm::Remove(Wide(Arg(a, 0)));
    return 0;
}

int DenyManager(const Args& a) {
    scm::DenyManager(OnOff(Arg(a, 0)));
    return 0;
}

}  // namespace

// Handlers are looked up by group "svc" and the subcommand; the usage text lists the words Set
// accepts.
std::vector<Command> ServiceCommands() {
    return {
        {"svc", "list", "", List},
        {"svc", "set",
         "NAME [state stopped|running|start-pending|stop-pending] "
         "[start auto|demand|disabled] [pid ID]",
         Set},
        {"svc", "fail-start", "NAME CODE (0 ends it)", FailStart},
        {"svc", "pending", "NAME QUERIES", Pending},
        {"svc", "remove", "NAME", Remove},
        {"svc", "deny-manager", "on|off", DenyManager},
    };
}

}  // namespace simctl
