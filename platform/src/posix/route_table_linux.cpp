/*
 * Turns the text of /proc/net/route into forwarding rows. ReadRouteTable reads the whole file and
 * hands it to ParseRouteTable, which skips the header line, splits each line into its first eight
 * whitespace-separated fields, and keeps only the routes that are up, are not reject routes, and
 * sit on an interface the given function can name. The index function is a parameter, so the
 * parser also runs on fixed text.
 */
#include "platform/src/posix/route_table_linux.h"

#include <net/if.h>
#include <net/route.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/errors.h"

namespace plat {
namespace posix {
namespace {

DWORD IndexOfInterface(const std::string& name) {
    return ::if_nametoindex(name.c_str());
}

// Accepts one to eight hex digits, so the value always fits in 32 bits; a trailing character that
// is not a hex digit fails the field.
bool ParseHex(const std::string& text, DWORD* value) {
    if (text.empty() || text.size() > 8)
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    *value = static_cast<DWORD>(parsed);
    return true;
}

}  // namespace

std::vector<MibIpForwardRow> ParseRouteTable(const std::string& text,
                                             DWORD (*indexOf)(const std::string& name)) {
    std::vector<MibIpForwardRow> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> dest >> gateway >> flags >> refCnt >> use >> metric >> mask)) {
            continue;
        }
        MibIpForwardRow row;
        DWORD flagBits = 0;
        if (!ParseHex(dest, &row.dwForwardDest) || !ParseHex(gateway, &row.dwForwardNextHop) ||
            !ParseHex(mask, &row.dwForwardMask) || !ParseHex(flags, &flagBits)) {
            continue;
        }
        // Routes that are down or marked reject carry no traffic, so they are left out.
        if (!(flagBits & RTF_UP) || (flagBits & RTF_REJECT))
            continue;
        row.dwForwardIfIndex = indexOf(iface);
        // if_nametoindex gives 0 for an unknown name, which drops the row.
        if (row.dwForwardIfIndex == 0)
            continue;
        // A zero gateway means the destination is reached on the link itself.
        const bool direct = row.dwForwardNextHop == 0;
        row.dwForwardType = direct ? kRouteTypeDirect : kRouteTypeIndirect;
        row.dwForwardProto = direct ? kRouteProtoLocal : kRouteProtoNetmgmt;
        // A metric that does not parse becomes 0 rather than dropping the row.
        row.dwForwardMetric1 = static_cast<DWORD>(std::strtoul(metric.c_str(), nullptr, 10));
        rows.push_back(row);
    }
    return rows;
}

DWORD ReadRouteTable(std::vector<MibIpForwardRow>* rows) {
    std::ifstream in("/proc/net/route");
    // Without /proc/net/route the whole table is reported as not supported.
    if (!in)
        return kErrorNotSupported;
    std::stringstream text;
    text << in.rdbuf();
    *rows = ParseRouteTable(text.str(), &IndexOfInterface);
    return 0;
}

}  // namespace posix
}  // namespace plat
