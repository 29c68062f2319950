// Host-name lookups of many names at once, on the asynchronous resolver (c-ares on both
// systems), answered from the system's hosts file and DNS servers. No thread is spent on a
// lookup: the calling thread drives every query until the batch ends. A batch works on
// resolver channels of its own, made at its start and destroyed at its end, so nothing of it
// outlives the call: an answer that comes later reaches no socket, and no batch sees another's.
//
// How a batch goes:
//   - A dotted IPv4 address gives itself. The hosts file is read once for the whole batch, and
//     only when it is a regular file (a FIFO, a device or a folder names nothing, at once): a
//     name it lists takes its address there, ahead of the DNS ("localhost", when it does not
//     list it, is 127.0.0.1 and never asked of a server).
//   - The other names are asked of the DNS servers, paced to them as TCP paces itself to a
//     link. One window, shared by all names and servers, counts the queries sent and neither
//     answered nor taken as lost; it starts at kLookupWindowFirst, grows while answers come,
//     halves when a resolver loses or refuses more than it answers (a query lost counts when
//     the resolver answered nothing sent after it: names never answered among answered ones
//     are those names' own, not the resolver's load), and never passes
//     kLookupWindowMost (a home router's forwarder drops what goes past its own limit, about
//     150). Every name has its first try before any has a second; the first tries take from
//     stretches of the list in turn, so names never answered that stand together hold no more
//     of the window than those spread out.
//   - A query is taken as lost after its server's measured answer time and spread (with a
//     margin of kLookupWaitLeastMs at least, kLookupWaitMostMs at most; kLookupFirstWaitMs
//     before any answer); it is still listened for until the batch ends, so a late answer
//     still counts. Its name is asked again, the gaps between its tries growing twofold with
//     each. A name whose query is refused by a server that answers others waits before it is
//     asked again, longer each time, and the refused query keeps its place in the window as
//     long as a lost one would.
//   - First tries go to the first server that answers now; a server whose queries go
//     unanswered (or that refuses or cannot be reached before it ever answered) gets none
//     until it answers again. Until some server has answered, a try goes to every server not
//     known to fail, so silent or unreachable ones ahead of a working one cost nothing; a
//     name's further tries go to the servers in turn.
//   - A name with a dot is asked as it stands first, and with the system's search domains
//     only after the server said it has no such name (as Windows does).
//   - A truncated answer gives what it holds (no second query over TCP).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "platform/types.h"

namespace plat::net {

// The window of queries sent and neither answered nor taken as lost: at the start, at least
// and at most, over all servers together.
constexpr size_t kLookupWindowFirst = 32;
constexpr size_t kLookupWindowLeast = 2;
constexpr size_t kLookupWindowMost = 128;
// How long a query waits for its answer before it is taken as lost (real milliseconds): before
// any answer was measured; the least margin over the measured answer time, and the most.
constexpr int kLookupFirstWaitMs = 1000;
constexpr int kLookupWaitLeastMs = 250;
constexpr int kLookupWaitMostMs = 2000;
// Refusals of one name, at most, before it ends without an address.
constexpr int kLookupRefusals = 4;
// How long a batch waits for its first answer (a network limit: NetworkDuration).
constexpr DWORD kLookupFirstAnswerMs = 2000;
// The longest a batch lasts (a network limit: NetworkDuration).
constexpr DWORD kLookupLimitMs = 5000;

// One name of a batch and what its lookup gave.
struct NameLookup {
    std::string host;     // the name (an IPv4 address text gives itself)
    std::string address;  // dotted text of its first IPv4 address; empty when none
    bool ended = false;   // the lookup ended before the batch did, with or without an address
    std::string error;    // set when the resolver could not start: why (the name has no address)
};

// What ends a batch at once: the event signalled, or the flag true. Either may be left empty.
struct LookupStop {
    EventHandle event;
    std::function<bool()> flag;

    bool Stopped() const;
};

// Looks every name up until each has ended, a stop came, or the resolver has gone quiet: no
// answer yet kLookupFirstAnswerMs (or `networkMs`, if longer) after the start, or no answer
// that ends a name for `networkMs` or the measured answer wait, whichever is longer, after the
// first query sent since the last such answer was taken as lost (each a network limit:
// NetworkDuration, as `networkMs` is). It lasts kLookupLimitMs at most (or `networkMs`, if
// longer). Then every query still in flight is cancelled and its name keeps ended false.
// The DNS servers and search domains are the system's, or the servers those the platform's
// test settings name (PlatformConfig::dnsServers), and so is the hosts file
// (PlatformConfig::hostsFile). False when a stop ended the batch.
bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop);

}  // namespace plat::net
