// Host-name resolution of the node lists: the lookup helper, the block of resolver slots that
// one pass over a node list works in, the resolver workers, and the resolution of a whole list.
//
// The lookups of a list run together on a bounded set of workers (CResolvePool) under one
// deadline for the whole list. A worker writes only into a job it shares with the pool; the
// result reaches a node only when its lookup returned in time. A late lookup is left to finish
// on its own (threads are never terminated) and its result is dropped, so it can never reach a
// node of this or a later list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/sstring.h"
#include "platform/types.h"
#include "service/proxy_node.h"
#include "service/resolve_pool.h"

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
    int bResolved = 0;      // 1 when the last server-address worker finished in time
    int nResolveIndex = 0;  // index of the current node; raised for each node with "server_ip"

    // The slots of an index, made when first asked for; null for an index below 1.
    ResolveSlot* ServerSlot(int index);
    ResolveSlot* PingSlot(int index);
};

// Workers of the server-list parser: the server-address lookup holds g_mtxHostResolve while
// it resolves; the probe-address lookup takes no lock. Both return 1.
plat::DWORD ServerListResolveThread(const std::shared_ptr<ResolveJob>& job);
plat::DWORD ServerListResolvePingThread(const std::shared_ptr<ResolveJob>& job);

struct NodeResolveOptions {
    // The deadline of the whole list, a network limit (plat::NetworkDuration).
    plat::DWORD waitMs = 1000;
    ResolveRoutine serverRoutine = ServerListResolveThread;
    ResolveRoutine pingRoutine = ServerListResolvePingThread;
    // Called once for each node whose server address was not looked up in time.
    std::function<void()> onServerLate;
    // The workers; null: a pool of the call's own.
    CResolvePool* pool = nullptr;
    // Ends the wait at once (the late lookups then give empty addresses).
    CResolvePool::Quit quit;
};

// Resolves the addresses of a list's nodes into them (both copies of each), hosts[i] being the
// address texts of nodes[i]. Node by node, in order:
//   - "server_ip" present: the block's index is raised by one; an empty host gives empty texts,
//     otherwise the host goes into the server slot of the index and is looked up;
//   - "ping_ip" present: the same in the probe slot of the current index (not raised again);
//     before the first "server_ip" (index 0) it gives empty texts.
// Keys that are absent leave their fields as they are. A dotted IPv4 address needs no lookup;
// the other hosts are looked up together, each distinct host once per kind, and every lookup
// not returned by the deadline (or a quit) gives empty texts. The slots end with the hosts and
// results in node order; bResolved says whether the last server lookup came in time.
void ResolveListAddresses(HostResolveSlots& block, const std::vector<ProxyNodeHosts>& hosts,
                          std::vector<ProxyNode>& nodes, const NodeResolveOptions& options);
