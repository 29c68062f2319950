/*
 * Resolves the host names of a node list into the nodes and into a slot block.
 * ResolveListAddresses first walks the nodes to assign slot indexes and gather one lookup per
 * distinct name, answering IPv4 literals on the spot. It then runs the batch lookup once under a
 * single deadline, reports failures, and finally writes each address into the slots and the nodes.
 * LookUpServerAgain uses the same batch interface for the one name kept in server_host.
 * ResolveHostToIp and the two job routines call the system resolver directly, one name per call.
 */
#include "service/host_resolve.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/net_addr.h"
#include "platform/net_tcp.h"

SOUI::SStringA ResolveHostToIp(const char* host) {
    // Null or empty input returns an empty result without calling the resolver.
    if (!host || !*host)
        return SOUI::SStringA();
    std::string ip;
    if (plat::net::ResolveIPv4(host, &ip) != 0)
        return SOUI::SStringA();
    return SOUI::SStringA(ip.c_str());
}

namespace {

// Slots are 1-based: index k maps to element k-1, and the vector grows to k on demand. Index 3 on
// an empty vector therefore makes three default slots and returns the last; an index of 0 or below
// returns null.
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
    // The lock is held for the whole lookup, so concurrent server-address jobs resolve one at a
    // time.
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

// The address text for a node ("" when nothing was resolved).
std::wstring AddressText(const SOUI::SStringA& ip) {
    const std::string& text = ip.str();
    // Text made only of digits and dots is widened byte by byte, and anything else goes through
    // AnsiToWide. An empty ip passes this test and gives an empty string.
    const bool dotted = std::all_of(text.begin(), text.end(),
                                    [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (dotted)  // digits and dots read the same in every ANSI code page
        return std::wstring(text.begin(), text.end());
    return AnsiToWide(text);
}

// Where one address of a node comes from.
struct Source {
    enum Kind { kAbsent, kEmpty, kLiteral, kLookup } kind = kAbsent;
    size_t lookup = 0;  // kLookup: index into the lookups
    SOUI::SStringA ip;  // kLiteral: the address
};

// The lookups of a list, each distinct name once whatever its kinds of address.
class LookupList {
public:
    explicit LookupList(std::vector<plat::net::NameLookup>& lookups) : m_lookups(lookups) {}

    Source For(const std::string& host) {
        Source source;
        if (Ipv4Literal(host, &source.ip)) {
            source.kind = Source::kLiteral;
            return source;
        }
        source.kind = Source::kLookup;
        // try_emplace stores m_lookups.size() only for a new name. A repeated name gets back the
        // index stored the first time, so two nodes naming "a" share lookup 0.
        const auto [at, added] = m_seen.try_emplace(host, m_lookups.size());
        if (added) {
            m_lookups.emplace_back();
            m_lookups.back().host = host;
        }
        source.lookup = at->second;
        return source;
    }

private:
    std::vector<plat::net::NameLookup>& m_lookups;
    std::unordered_map<std::string, size_t> m_seen;
};

// The names that got no address, in list order (each once).
FailedLookups Failures(const std::vector<plat::net::NameLookup>& lookups) {
    FailedLookups failures;
    for (const plat::net::NameLookup& lookup : lookups) {
        // Only a lookup that ended with an address counts as a success. One that ended without an
        // address counts as failed, and one that never ended counts as late.
        if (lookup.ended && !lookup.address.empty())
            continue;
        ++(lookup.ended ? failures.failed : failures.late);
        // Keeps the first non-empty error among the failed and late lookups.
        if (failures.resolverError.empty())
            failures.resolverError = lookup.error;
        if (failures.first.size() < FailedLookups::kNamesKept)
            failures.first.push_back(lookup.host.substr(0, FailedLookups::kNameChars));
    }
    return failures;
}

}  // namespace

bool ResolveListAddresses(HostResolveSlots& block, const std::vector<ProxyNodeHosts>& hosts,
                          std::vector<ProxyNode>& nodes, const NodeResolveOptions& options) {
    // Entries beyond the shorter of the two vectors are ignored.
    const size_t count = std::min(hosts.size(), nodes.size());
    std::vector<plat::net::NameLookup> lookups;
    LookupList names(lookups);
    std::vector<Source> servers(count);
    std::vector<Source> pings(count);
    std::vector<int> indexes(count);

    // The index rules, node by node; the lookups are gathered.
    for (size_t i = 0; i < count; ++i) {
        const ProxyNodeHosts& node = hosts[i];
        if (node.hasServerIp) {
            // The index rises for every node that has server_ip, even one with an empty host.
            // Three nodes that all carry server_ip therefore use slots 1, 2 and 3.
            ++block.nResolveIndex;
            servers[i].kind = Source::kEmpty;
            if (block.nResolveIndex >= 1 && !node.serverHost.empty())
                servers[i] = names.For(node.serverHost);
        }
        if (node.hasPingIp) {
            pings[i].kind = Source::kEmpty;
            // The ping uses the index without raising it. A ping-only node before any server_ip
            // sees index 0 and stays kEmpty, while a ping in the same node as a server_ip shares
            // that node's index.
            if (block.nResolveIndex >= 1 && !node.pingHost.empty())
                pings[i] = names.For(node.pingHost);
        }
        // The index is recorded per node because the slots are filled in the second loop, after
        // nResolveIndex has reached its final value.
        indexes[i] = block.nResolveIndex;
    }

    bool finished = true;
    if (!lookups.empty()) {
        // Without a lookUp function, finished stays true and the gathered lookups are not run.
        if (options.lookUp)
            finished = options.lookUp(lookups, options.waitMs, options.stop);
        // Failures are reported only when the batch finished, so names cut off by a stop never
        // reach onFailed.
        if (finished && options.onFailed) {
            const FailedLookups failures = Failures(lookups);
            if (failures.failed || failures.late)
                options.onFailed(failures);
        }
    }

    // The results, node by node: each address in time or empty.
    const auto resultOf = [&lookups](const Source& source, bool* inTime) {
        *inTime = true;
        switch (source.kind) {
            case Source::kLiteral:
                return source.ip;
            case Source::kLookup: {
                const plat::net::NameLookup& lookup = lookups[source.lookup];
                *inTime = lookup.ended;
                return lookup.ended ? SOUI::SStringA(lookup.address.c_str()) : SOUI::SStringA();
            }
            default:
                return SOUI::SStringA();
        }
    };
    for (size_t i = 0; i < count; ++i) {
        bool inTime = true;
        if (servers[i].kind != Source::kAbsent) {
            const SOUI::SStringA ip = resultOf(servers[i], &inTime);
            // kEmpty sources write no slot and leave bResolved alone. So bResolved ends as the
            // in-time flag of the last literal or looked-up server source in the list.
            if (servers[i].kind != Source::kEmpty) {
                ResolveSlot* slot = block.ServerSlot(indexes[i]);
                slot->host = hosts[i].serverHost;
                slot->ip = ip;
                block.bResolved = inTime ? 1 : 0;
            }
            nodes[i].server_host.clear();
            // Only a name that was looked up and got no address is kept, and only if it is at most
            // kMaxHostNameLength characters. Literals and resolved names leave server_host
            // cleared.
            if (servers[i].kind == Source::kLookup && ip.IsEmpty() &&
                hosts[i].serverHost.size() <= kMaxHostNameLength)
                nodes[i].server_host = hosts[i].serverHost;
            // This also runs for kEmpty, so a present but empty server_ip sets empty address
            // texts.
            SetNodeServerIp(nodes[i], AddressText(ip));
        }
        if (pings[i].kind != Source::kAbsent) {
            const SOUI::SStringA ip = resultOf(pings[i], &inTime);
            if (pings[i].kind != Source::kEmpty) {
                ResolveSlot* slot = block.PingSlot(indexes[i]);
                slot->host = hosts[i].pingHost;
                slot->ip = ip;
            }
            SetNodePingIp(nodes[i], AddressText(ip));
        }
    }
    // Returns false only when the batch lookup says it did not finish.
    return finished;
}

std::wstring LookUpServerAgain(const ProxyNode& node, plat::DWORD waitMs,
                               const plat::net::LookupStop& stop, const NameLookupBatch& lookUp,
                               bool* stopped) {
    if (stopped)
        *stopped = false;
    // With no kept name or no lookup function, the result is empty and *stopped stays false.
    if (node.server_host.empty() || !lookUp)
        return std::wstring();
    std::vector<plat::net::NameLookup> lookups(1);
    lookups[0].host = node.server_host;
    const bool finished = lookUp(lookups, waitMs, stop);
    if (stopped)
        *stopped = !finished;
    if (!lookups[0].ended)
        return std::wstring();
    return AddressText(SOUI::SStringA(lookups[0].address.c_str()));
}
