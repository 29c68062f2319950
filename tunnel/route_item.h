// One address range of the route list of the log-in reply, and the strict reading of it.
#pragma once

#include <string>

#include "platform/types.h"

struct RouteItem {
    std::string ip;    // destination, dotted decimal text
    std::string mask;  // network mask, dotted decimal text
};

// Dotted decimal IPv4 text (exactly four numbers 0-255, digits only) to the value inet_addr
// gives (network byte order); false for anything else.
bool ParseIPv4(const std::string& text, plat::DWORD& address);

// The item's destination and mask, both dotted IPv4 and the mask a run of leading one bits;
// false for an item that is no such range.
bool ParseRouteItem(const RouteItem& item, plat::DWORD& dest, plat::DWORD& mask);
