// platform-simctl adapters ... / route ...: the adapter list and the routes.
#include <cstdio>

#include "platform/iphlp.h"
#include "platform/sim.h"
#include "tools/platform-simctl/simctl_command.h"

namespace simctl {
namespace {

namespace iphlp = plat::sim::iphlp;

// Reads the DWORD's bytes in memory order, so an address held in network order prints in its usual
// a.b.c.d order; for example, bytes C0 A8 00 01 print as 192.168.0.1.
std::string Dotted(plat::DWORD networkOrder) {
    const auto* b = reinterpret_cast<const unsigned char*>(&networkOrder);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// Uses a two-call size probe. The first call, with no vector, reports the needed byte count, and
// only a buffer-overflow result leads to the second, filling call. A zero result from the first
// call leaves the list empty and prints nothing. Any other nonzero result goes to stderr with exit
// status 1.
int AdaptersList(const Args&) {
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD bytes = 0;
    plat::DWORD result = plat::IpHelper().GetAdaptersInfo(nullptr, &bytes);
    if (result == plat::kErrorBufferOverflow) {
        result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    }
    if (result != 0) {
        std::fprintf(stderr, "adapter list: %u\n", result);
        return 1;
    }
    for (const plat::IpAdapterInfo& a : adapters) {
        std::string mac;
        // Writes two hex digits per hardware-address byte for addressLength bytes; part fits two
        // digits plus the terminator. An adapter with length 0 prints "-".
        for (plat::DWORD i = 0; i < a.addressLength; ++i) {
            char part[4];
            std::snprintf(part, sizeof(part), "%02X", a.address[i]);
            mac += part;
        }
        std::printf("%u\t%s\t%u\t%s\t%s\n", a.index, a.adapterName.c_str(), a.type,
                    mac.empty() ? "-" : mac.c_str(), a.ipAddress.c_str());
    }
    return 0;
}

int AdaptersFail(const Args& a) {
    iphlp::FailAdaptersInfo(static_cast<plat::DWORD>(Number(Arg(a, 0))));
    return 0;
}

int AdaptersReal(const Args&) {
    iphlp::UseRealAdapters();
    return 0;
}

// The tag is glued to the front of the first column; the row then prints destination, mask and
// next hop in dotted form, the interface index and the first metric.
void PrintRow(const char* tag, const plat::MibIpForwardRow& r) {
    std::printf("%s%s\t%s\t%s\t%u\t%u\n", tag, Dotted(r.dwForwardDest).c_str(),
                Dotted(r.dwForwardMask).c_str(), Dotted(r.dwForwardNextHop).c_str(),
                r.dwForwardIfIndex, r.dwForwardMetric1);
}

// Uses the same size probe as AdaptersList, but here the insufficient-buffer code triggers the
// second call. Live rows print untagged, followed by the rows HiddenRoutes returns, tagged
// "deleted".
int RouteList(const Args&) {
    plat::MibIpForwardTable table;
    plat::DWORD bytes = 0;
    plat::DWORD result = plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false);
    if (result == plat::kErrorInsufficientBuffer) {
        result = plat::IpHelper().GetIpForwardTable(&table, &bytes, false);
    }
    if (result != 0) {
        std::fprintf(stderr, "route table: %u\n", result);
        return 1;
    }
    for (const plat::MibIpForwardRow& row : table.table)
        PrintRow("", row);
    for (const plat::MibIpForwardRow& row : iphlp::HiddenRoutes())
        PrintRow("deleted\t", row);
    return 0;
}

// The first argument picks which route operation fails next, and the second is its error code. The
// code is parsed before the word is checked, and any word other than create, delete or read throws
// UsageError.
int RouteFailNext(const Args& a) {
    const std::string& which = Arg(a, 0);
    const auto code = static_cast<plat::DWORD>(Number(Arg(a, 1)));
    if (which == "create") {
        iphlp::FailNextCreate(code);
    } else if (which == "delete") {
        iphlp::FailNextDelete(code);
    } else if (which == "read") {
        iphlp::FailNextTableRead(code);
    } else {
        throw UsageError();
    }
    return 0;
}

int RouteDeny(const Args& a) {
    // The first argument, read by OnOff, turns the denial of route writes on or off.
    iphlp::DenyRouteWrites(OnOff(Arg(a, 0)));
    return 0;
}

int RouteReal(const Args&) {
    iphlp::UseRealRoutes();
    return 0;
}

}  // namespace

std::vector<Command> NetCommands() {
    return {
        {"adapters", "list", "", AdaptersList},
        {"adapters", "fail", "CODE (0 ends it)", AdaptersFail},
        {"adapters", "real", "", AdaptersReal},
        {"route", "list", "", RouteList},
        {"route", "fail-next", "create|delete|read CODE", RouteFailNext},
        {"route", "deny", "on|off", RouteDeny},
        {"route", "real", "", RouteReal},
    };
}

}  // namespace simctl
