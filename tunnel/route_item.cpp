/*
 * Reads route-list entries strictly. ParseIPv4 turns dotted decimal text into an address in
 * network byte order. ParseRouteItem accepts an item only when both texts parse and the mask,
 * taken in host order, is one run of leading one bits.
 */
#include "tunnel/route_item.h"

#include <cstring>

namespace {

// Host-order value of a network-order address.
plat::DWORD HostOrder(plat::DWORD networkOrder) {
    plat::BYTE bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return (plat::DWORD(bytes[0]) << 24) | (plat::DWORD(bytes[1]) << 16) |
           (plat::DWORD(bytes[2]) << 8) | plat::DWORD(bytes[3]);
}

}  // namespace

bool ParseIPv4(const std::string& text, plat::DWORD& address) {
    plat::BYTE bytes[4] = {};
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        // The loop stops after a fourth digit, so "1234" fails the digit count before the value
        // can grow further.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        bytes[part] = static_cast<plat::BYTE>(value);
    }
    if (pos != text.size())
        return false;
    std::memcpy(&address, bytes, sizeof bytes);
    return true;
}

bool ParseRouteItem(const RouteItem& item, plat::DWORD& dest, plat::DWORD& mask) {
    plat::DWORD ip = 0;
    plat::DWORD netmask = 0;
    if (!ParseIPv4(item.ip, ip) || !ParseIPv4(item.mask, netmask))
        return false;
    const plat::DWORD host = HostOrder(netmask);
    // Leading ones then zeros: the inverted mask plus one is a power of two (or zero).
    const plat::DWORD inverted = ~host;
    if ((inverted & (inverted + 1)) != 0)
        return false;
    dest = ip;
    mask = netmask;
    return true;
}
