#include "service/host_resolve.h"

#include <algorithm>
#include <mutex>

#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/net_addr.h"
#include "platform/net_tcp.h"
#include "platform/thread.h"

SOUI::SStringA ResolveHostToIp(const char* host) {
    if (!host || !*host)
        return SOUI::SStringA();
    std::string ip;
    if (plat::net::ResolveIPv4(host, &ip) != 0)
        return SOUI::SStringA();
    return SOUI::SStringA(ip.c_str());
}

namespace {

ResolveSlot* SlotOf(std::vector<ResolveSlot>& slots, int index) {
    if (index < 1)
        return nullptr;
    if (slots.size() < static_cast<size_t>(index))
        slots.resize(static_cast<size_t>(index));
    return &slots[static_cast<size_t>(index) - 1];
}

}  // namespace

ResolveSlot* HostResolveSlots::ServerSlot(int index) {
    return SlotOf(serverSlots, index);
}

ResolveSlot* HostResolveSlots::PingSlot(int index) {
    return SlotOf(pingSlots, index);
}

plat::DWORD ServerListResolveThread(const std::shared_ptr<ResolveJob>& job) {
    std::lock_guard<std::mutex> lock(g_mtxHostResolve);
    job->ip.Empty();
    job->ip = ResolveHostToIp(job->host.c_str());
    return 1;
}

plat::DWORD ServerListResolvePingThread(const std::shared_ptr<ResolveJob>& job) {
    job->ip.Empty();
    job->ip = ResolveHostToIp(job->host.c_str());
    return 1;
}

namespace {

// The dotted text of an IPv4 address literal, as the lookup would give it; false for a name.
bool Ipv4Literal(const std::string& host, SOUI::SStringA* ip) {
    uint32_t address = 0;
    if (plat::net::InetPton4(host, &address) != 1)
        return false;
    *ip = plat::net::InetNtop4(address).c_str();
    return true;
}

}  // namespace

bool ResolveSlotWithin(ResolveSlot& slot, const ResolveRoutine& routine, plat::DWORD waitMs) {
    slot.ip.Empty();
    if (Ipv4Literal(slot.host, &slot.ip))
        return true;  // an address needs no lookup
    auto job = std::make_shared<ResolveJob>();
    job->host = slot.host;
    const plat::ThreadHandle worker =
        plat::ThreadHandle::Start([routine, job]() -> plat::DWORD { return routine(job); });
    if (!worker || !worker.Wait(waitMs))
        return false;  // a late worker keeps its own job; nothing of it is read
    slot.ip = job->ip;
    return true;
}

namespace {

// Resolves one slot and gives the address text for the node ("" when nothing came in time).
std::wstring ResolveInto(ResolveSlot& slot, const std::string& host, const ResolveRoutine& routine,
                         plat::DWORD waitMs, bool* inTime) {
    slot.host = host;
    *inTime = ResolveSlotWithin(slot, routine, waitMs);
    if (!*inTime || slot.ip.IsEmpty())
        return std::wstring();
    const std::string& ip = slot.ip.str();
    const bool dotted = std::all_of(ip.begin(), ip.end(),
                                    [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (dotted)  // digits and dots read the same in every ANSI code page
        return std::wstring(ip.begin(), ip.end());
    return AnsiToWide(ip);
}

}  // namespace

void ResolveNodeAddresses(HostResolveSlots& block, const ProxyNodeHosts& hosts, ProxyNode& node,
                          const NodeResolveOptions& options) {
    if (hosts.hasServerIp) {
        ++block.nResolveIndex;
        std::wstring ip;
        ResolveSlot* slot = block.ServerSlot(block.nResolveIndex);
        if (slot && !hosts.serverHost.empty()) {
            block.bResolved = 0;
            bool inTime = false;
            ip = ResolveInto(*slot, hosts.serverHost, options.serverRoutine, options.waitMs,
                             &inTime);
            block.bResolved = inTime ? 1 : 0;
            if (!inTime && options.onServerLate)
                options.onServerLate();
        }
        SetNodeServerIp(node, std::move(ip));
    }
    if (hosts.hasPingIp) {
        std::wstring ip;
        ResolveSlot* slot = block.PingSlot(block.nResolveIndex);
        if (slot && !hosts.pingHost.empty()) {
            bool inTime = false;
            ip = ResolveInto(*slot, hosts.pingHost, options.pingRoutine, options.waitMs, &inTime);
        }
        SetNodePingIp(node, std::move(ip));
    }
}
