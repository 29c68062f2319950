// Host-name resolution of the node lists: the lookup helper, the block of twelve resolver
// slots that one pass over a node list works in, and the resolver workers.
//
// A lookup runs on a worker of its own and is awaited for a bounded time. The worker writes
// only into a job it shares with the waiting side; the waiting side copies the result into
// its slot only when the worker finished in time. A late worker is left to finish on its own
// (threads are never terminated) and its result is dropped, so it can never reach a slot that
// a later node or a later parse uses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/sstring.h"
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
    int bResolved = 0;      // 1 when the last server-address worker finished in time
    int nResolveIndex = 0;  // index of the current node; raised for each node with "server_ip"

    // The slots of an index, made when first asked for; null for an index below 1.
    ResolveSlot* ServerSlot(int index);
    ResolveSlot* PingSlot(int index);
};

// One lookup handed to a worker: the worker resolves `host` into `ip`.
struct ResolveJob {
    std::string host;
    SOUI::SStringA ip;
};

using ResolveRoutine = std::function<plat::DWORD(const std::shared_ptr<ResolveJob>&)>;

// Workers of the server-list parser: the server-address lookup holds g_mtxHostResolve while
// it resolves; the probe-address lookup takes no lock. Both return 1.
plat::DWORD ServerListResolveThread(const std::shared_ptr<ResolveJob>& job);
plat::DWORD ServerListResolvePingThread(const std::shared_ptr<ResolveJob>& job);

// Empties the slot's ip, starts `routine` on a worker for the slot's host and waits at most
// `waitMs` (scaled) milliseconds. When the worker finished in time its result goes into the
// slot's ip and the result is true; otherwise the slot stays empty. A dotted IPv4 address
// needs no lookup: it goes into the slot at once, without a worker.
bool ResolveSlotWithin(ResolveSlot& slot, const ResolveRoutine& routine, plat::DWORD waitMs);

struct NodeResolveOptions {
    plat::DWORD waitMs = 1000;
    ResolveRoutine serverRoutine = ServerListResolveThread;
    ResolveRoutine pingRoutine = ServerListResolvePingThread;
    // Called when a server-address worker did not finish in time.
    std::function<void()> onServerLate;
};

// Resolves the addresses of one node of a parse into the node (both copies of each):
//   - "server_ip" present: the block's index is raised by one; an empty host gives empty texts,
//     otherwise the server slot of the index is resolved;
//   - "ping_ip" present: resolved the same way in the probe slot of the current index (not
//     raised again); before the first "server_ip" (index 0) it gives empty texts.
// Keys that are absent leave their fields as they are.
void ResolveNodeAddresses(HostResolveSlots& block, const ProxyNodeHosts& hosts, ProxyNode& node,
                          const NodeResolveOptions& options);
