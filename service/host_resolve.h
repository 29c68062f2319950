// Host-name resolution of the node lists: the lookup helper, the block of resolver slots that
// one pass over a node list works in, the single-name resolver routines, the resolution of a
// whole list, and the second lookup of a node's server name before a connect.
//
// A list's names are looked up all at once on the asynchronous resolver (plat::net::LookUpIPv4),
// each distinct name as its own query, under one deadline for the whole list; a stop ends them
// at once. A lookup not ended by then gives empty addresses, and its answer, should one come,
// reaches nothing: the resolver's channels end with the list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/sstring.h"
#include "platform/net_lookup.h"
#include "platform/types.h"
#include "service/proxy_node.h"

// The dotted IPv4 text of the first IPv4 address the system's lookup (getaddrinfo) gives for a
// host name or address; "" when the lookup fails or the text is empty or null.
SOUI::SStringA ResolveHostToIp(const char* host);

struct ResolveSlot {
    std::string host;   // name or address to resolve
    SOUI::SStringA ip;  // dotted IPv4 result; empty when nothing was resolved
};

// The work block of one pass over a node list: a server slot and a probe slot for each node
// index k (1, 2, ...), so every node of a reply, however long, gets its addresses.
struct HostResolveSlots {
    std::vector<ResolveSlot> serverSlots;
    std::vector<ResolveSlot> pingSlots;
    int bResolved = 0;      // 1 when the last server-address lookup ended in time
    int nResolveIndex = 0;  // index of the current node; raised for each node with "server_ip"

    // The slots of an index, made when first asked for; null for an index below 1.
    ResolveSlot* ServerSlot(int index);
    ResolveSlot* PingSlot(int index);
};

// One name for a single-name routine: the routine resolves `host` into `ip`.
struct ResolveJob {
    std::string host;
    SOUI::SStringA ip;
};

// Single-name routines on the system's lookup (the lists go through the asynchronous resolver
// instead; nothing calls these): the server-address one holds g_mtxHostResolve while it
// resolves; the probe-address one takes no lock. Both return 1.
plat::DWORD ServerListResolveThread(const std::shared_ptr<ResolveJob>& job);
plat::DWORD ServerListResolvePingThread(const std::shared_ptr<ResolveJob>& job);

// The lookup of many names at once: plat::net::LookUpIPv4, or a stand-in (tests, and inputs
// whose names must not be looked up).
using NameLookupBatch = std::function<bool(std::vector<plat::net::NameLookup>&, plat::DWORD,
                                           const plat::net::LookupStop&)>;

// The names of a list that got no address: their lookups failed (no address, no such name,
// an error) or were late (not ended by the deadline or a stop).
struct FailedLookups {
    static constexpr size_t kNamesKept = 5;
    static constexpr size_t kNameChars = 64;  // a longer name is cut

    size_t failed = 0;
    size_t late = 0;
    std::vector<std::string> first;  // the first kNamesKept of them, in list order
    std::string resolverError;       // why the resolver could not start; empty when it did
};

struct NodeResolveOptions {
    // The deadline of the whole list, a network limit (plat::NetworkDuration).
    plat::DWORD waitMs = 1000;
    NameLookupBatch lookUp = plat::net::LookUpIPv4;
    // Ends the lookups at once (they then give empty addresses).
    plat::net::LookupStop stop;
    // Called once for the list when some of its names got no address.
    std::function<void(const FailedLookups&)> onFailed;
};

// A host name that a node keeps for a later lookup is at most this long (a DNS name's length).
constexpr size_t kMaxHostNameLength = 253;

// Resolves the addresses of a list's nodes into them (both copies of each), hosts[i] being the
// address texts of nodes[i]. Node by node, in order:
//   - "server_ip" present: the block's index is raised by one; an empty host gives empty texts,
//     otherwise the host goes into the server slot of the index and is looked up;
//   - "ping_ip" present: the same in the probe slot of the current index (not raised again);
//     before the first "server_ip" (index 0) it gives empty texts.
// Keys that are absent leave their fields as they are. A dotted IPv4 address needs no lookup;
// the other hosts are looked up together, each distinct name once, and every lookup not ended
// with an address by the deadline (or a stop) gives empty texts. A node whose server name gave
// no address keeps the name in server_host (when it can be a DNS name) for a later lookup. The
// slots end with the hosts and results in node order; bResolved says whether the last server
// lookup ended in time. False when a stop ended the lookups: their names are not told to
// onFailed.
bool ResolveListAddresses(HostResolveSlots& block, const std::vector<ProxyNodeHosts>& hosts,
                          std::vector<ProxyNode>& nodes, const NodeResolveOptions& options);

// The second lookup of a node's server name (server_host), made before a connect to a node
// that has no address: the dotted address text, or "" when the lookup gives none by the
// deadline (a network limit) or a stop. *stopped (may be null) says whether a stop ended it.
std::wstring LookUpServerAgain(const ProxyNode& node, plat::DWORD waitMs,
                               const plat::net::LookupStop& stop, const NameLookupBatch& lookUp,
                               bool* stopped = nullptr);
