// Host-name lookups of many names at once, on the asynchronous resolver (c-ares on both
// systems), answered from the system's hosts file and DNS servers. No thread is spent on a
// lookup: the calling thread drives every query until the batch ends. A batch works on
// resolver channels of its own, made at its start and destroyed at its end, so nothing of it
// outlives the call: an answer that comes later reaches no socket, and no batch sees another's.
//
// How a batch goes:
//   - A dotted IPv4 address gives itself. The hosts file is read once for the whole batch: a
//     name it lists takes its address there, ahead of the DNS ("localhost", when it does not
//     list it, is 127.0.0.1 and never asked of a server).
//   - The other names are asked of the DNS servers within one window of at most
//     kLookupWindow queries sent and not yet answered, shared by all names (a home router's
//     forwarder drops what goes past its own limit, about 150): whenever a query ends, the next
//     name takes its place. Every name has its first try before any has a second; the first
//     tries take from stretches of the list in turn, so names never answered that stand
//     together hold no more of the window than those spread out. A query not answered within
//     kLookupSlotMs gives its slot up, and its name is tried again while it has tries left
//     (kLookupTries); the query itself is still listened for until the batch ends, so a late
//     answer still counts.
//   - Until some server has answered, a try goes to every server (so silent or unreachable
//     ones ahead of a working one cost nothing); after that to the servers that answered.
//   - A truncated answer gives what it holds (no second query over TCP).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "platform/types.h"

namespace plat::net {

// Queries sent and not yet answered, at most, for a whole batch.
constexpr size_t kLookupWindow = 128;
// How long a query holds its slot without an answer (real milliseconds).
constexpr int kLookupSlotMs = 250;
// Tries of one name at most (a try that goes to several servers counts once).
constexpr int kLookupTries = 4;
// The longest a batch lasts while answers keep coming (a network limit: NetworkDuration).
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

// Looks every name up until each has ended, a stop came, or the batch's time is over: that is
// `networkMs` (a network limit: NetworkDuration) after its start or after the last answer a
// server gave, and kLookupLimitMs after its start at most (or `networkMs`, if longer). Then
// every query still in flight is cancelled and its name keeps ended false. The DNS servers are
// the system's, or those the platform's test settings name (PlatformConfig::dnsServers), and
// so is the hosts file (PlatformConfig::hostsFile). False when a stop ended the batch.
bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop);

}  // namespace plat::net
