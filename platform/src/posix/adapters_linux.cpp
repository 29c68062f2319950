#include "platform/src/posix/adapters_linux.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace plat {
namespace posix {
namespace {

bool PathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool IsWireless(const std::string& name) {
    const std::string base = "/sys/class/net/" + name;
    // An Ethernet-framed interface counts as wireless when sysfs shows either wireless directory
    // for it.
    return PathExists(base + "/wireless") || PathExists(base + "/phy80211");
}

UINT AdapterType(unsigned short hatype, const std::string& name) {
    switch (hatype) {
        case ARPHRD_ETHER:
            return IsWireless(name) ? kIfTypeIeee80211 : kIfTypeEthernet;
        case ARPHRD_PPP:
            return kIfTypePpp;
        default:
            // Every other link type, tunnels included, is reported as virtual.
            return kIfTypePropVirtual;
    }
}

std::string Dotted(const sockaddr* addr) {
    if (!addr || addr->sa_family != AF_INET)
        return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    return text;
}

}  // namespace

std::vector<IpAdapterInfo> ReadAdapters() {
    std::vector<IpAdapterInfo> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;

    std::map<std::string, IpAdapterInfo> byName;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET)
            continue;
        if (it->ifa_flags & IFF_LOOPBACK)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (link->sll_hatype == ARPHRD_LOOPBACK)
            continue;
        IpAdapterInfo info;
        info.adapterName = it->ifa_name;
        info.description = it->ifa_name;
        info.index = static_cast<DWORD>(link->sll_ifindex);
        info.type = AdapterType(link->sll_hatype, it->ifa_name);
        // The hardware address is cut to the size of info.address if the link reports a longer
        // one.
        const size_t length = std::min<size_t>(link->sll_halen, sizeof(info.address));
        info.addressLength = static_cast<DWORD>(length);
        std::memcpy(info.address, link->sll_addr, length);
        info.ipAddress = "0.0.0.0";
        info.ipMask = "0.0.0.0";
        // emplace keeps the first entry seen for a name and ignores later ones with the same name.
        byName.emplace(info.adapterName, info);
    }
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        auto found = byName.find(it->ifa_name);
        if (found == byName.end() || found->second.ipAddress != "0.0.0.0")
            continue;
        found->second.ipAddress = Dotted(it->ifa_addr);
        found->second.ipMask = Dotted(it->ifa_netmask);
    }
    ::freeifaddrs(list);

    for (auto& entry : byName)
        out.push_back(entry.second);
    // The map yields name order, so the result is re-sorted by interface index.
    std::sort(out.begin(), out.end(),
              [](const IpAdapterInfo& a, const IpAdapterInfo& b) { return a.index < b.index; });
    return out;
}

}  // namespace posix
}  // namespace plat
