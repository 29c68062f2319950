// platform-simctl ras ...: connections and dial faults.
#include <cstdio>

#include "platform/ras.h"
#include "platform/sim.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {
namespace {

namespace ras = plat::sim::ras;

// Prints per connection: handle, entry name, state, GUID, interface index and IP address. The
// "foreign" and "stuck" tags are added as extra tab columns only when set.
int List(const Args&) {
    for (const ras::Connection& c : ras::List()) {
        std::printf("%llu\t%s\t%s\t%s\t%u\t%s%s%s\n", static_cast<unsigned long long>(c.handle),
                    Narrow(c.entryName).c_str(), c.state.c_str(), c.guid.c_str(), c.ifIndex,
                    c.ipAddress.c_str(), c.foreign ? "\tforeign" : "", c.stuck ? "\tstuck" : "");
    }
    return 0;
}

int FailNext(const Args& a) {
    // The optional second argument names an entry; without it an empty wide string is passed.
    ras::FailNextDial(static_cast<plat::DWORD>(Number(Arg(a, 0))),
                      a.size() > 1 ? Wide(a[1]) : std::wstring());
    return 0;
}

int Drop(const Args& a) {
    // Without a second argument the drop uses plat::kRasRemoteDisconnection as its code. The value
    // ras::Drop returns is printed.
    const plat::DWORD code =
        a.size() > 1 ? static_cast<plat::DWORD>(Number(a[1])) : plat::kRasRemoteDisconnection;
    std::printf("%d\n", ras::Drop(Wide(Arg(a, 0)), code));
    return 0;
}

int AddForeign(const Args& a) {
    // Prints the handle AddForeign returns, widened to unsigned long long for printf.
    std::printf("%llu\n", static_cast<unsigned long long>(ras::AddForeign(Wide(Arg(a, 0)))));
    return 0;
}

int HangUp(const Args& a) {
    // Goes through plat::Ras() with the numeric argument cast to an HRASCONN. A nonzero result is
    // printed on stderr and gives exit status 1.
    const plat::DWORD result = plat::Ras().HangUp(static_cast<plat::HRASCONN>(Number(Arg(a, 0))));
    if (result != 0)
        std::fprintf(stderr, "hang-up failed: %u\n", result);
    return result == 0 ? 0 : 1;
}

int Stuck(const Args& a) {
    ras::SetStuck(Wide(Arg(a, 0)), OnOff(Arg(a, 1)));
    return 0;
}

int Linger(const Args& a) {
    ras::SetHangUpLinger(static_cast<int>(Number(Arg(a, 0))));
    return 0;
}

int Delay(const Args& a) {
    ras::SetDialDelay(static_cast<int>(Number(Arg(a, 0))));
    return 0;
}

// Turns every argument into a size; no arguments gives an empty list, which is passed on as is.
std::vector<plat::DWORD> Sizes(const Args& a) {
    std::vector<plat::DWORD> sizes;
    for (const std::string& s : a)
        sizes.push_back(static_cast<plat::DWORD>(Number(s)));
    return sizes;
}

int RejectDialSize(const Args& a) {
    // The whole argument list, possibly empty, is handed to SetRejectedDialSizes.
    ras::SetRejectedDialSizes(Sizes(a));
    return 0;
}

int RejectEnumSize(const Args& a) {
    ras::SetRejectedEnumSizes(Sizes(a));
    return 0;
}

int FailCredentials(const Args& a) {
    ras::FailSetCredentials(static_cast<plat::DWORD>(Number(Arg(a, 0))));
    return 0;
}

int Account(const Args& a) {
    // The first argument is the user and the second is the password, both widened.
    ras::AddAccount(Wide(Arg(a, 0)), Wide(Arg(a, 1)));
    return 0;
}

int ClearAccounts(const Args&) {
    ras::ClearAccounts();
    return 0;
}

int ServerPsk(const Args& a) {
    // The PSK is optional; without it an empty wide string is passed with the server name.
    ras::SetServerPsk(Wide(Arg(a, 0)), a.size() > 1 ? Wide(a[1]) : std::wstring());
    return 0;
}

}  // namespace

std::vector<Command> RasCommands() {
    return {
        {"ras", "list", "", List},
        {"ras", "fail-next", "CODE [ENTRY]", FailNext},
        {"ras", "drop", "ENTRY [CODE]", Drop},
        {"ras", "add-foreign", "NAME", AddForeign},
        {"ras", "hangup", "HANDLE", HangUp},
        {"ras", "stuck", "ENTRY on|off", Stuck},
        {"ras", "linger", "LOOKS", Linger},
        {"ras", "delay", "MILLISECONDS", Delay},
        {"ras", "reject-dial-size", "[SIZE...]", RejectDialSize},
        {"ras", "reject-enum-size", "[SIZE...]", RejectEnumSize},
        {"ras", "fail-credentials", "CODE", FailCredentials},
        {"ras", "account", "USER PASSWORD", Account},
        {"ras", "clear-accounts", "", ClearAccounts},
        {"ras", "server-psk", "SERVER [PSK]", ServerPsk},
    };
}

}  // namespace simctl
