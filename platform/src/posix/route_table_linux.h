// The IPv4 forwarding table of this machine, read from /proc/net/route.
#pragma once

#include <string>
#include <vector>

#include "platform/iphlp.h"

namespace plat {
namespace posix {

// Rows of the text of /proc/net/route; interfaces are resolved to their index
// with the given function (rows of unknown interfaces are left out).
std::vector<MibIpForwardRow> ParseRouteTable(const std::string& text,
                                             DWORD (*indexOf)(const std::string& name));

// 0 and the rows, or the Win32 error of the failed read.
DWORD ReadRouteTable(std::vector<MibIpForwardRow>* rows);

}  // namespace posix
}  // namespace plat
