// Host-name lookups of many names at once, on the asynchronous resolver (c-ares on both
// systems): each name is its own query, all of them in flight together, answered from the
// system's hosts file and DNS servers. No thread is spent on a lookup: the calling thread
// drives every query until the batch ends. A batch works on resolver channels of its own,
// made at its start and destroyed at its end, so nothing of it outlives the call: an answer
// that comes later reaches no socket, and no batch sees another's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "platform/types.h"

namespace plat::net {

// Most queries of a batch in flight at once; the other names start as earlier ones end.
constexpr size_t kMaxLookupsInFlight = 1000;

// One name of a batch and what its lookup gave.
struct NameLookup {
    std::string host;     // the name (an IPv4 address text gives itself)
    std::string address;  // dotted text of its first IPv4 address; empty when none
    bool ended = false;   // the lookup ended before the batch did, with or without an address
};

// What ends a batch at once: the event signalled, or the flag true. Either may be left empty.
struct LookupStop {
    EventHandle event;
    std::function<bool()> flag;

    bool Stopped() const;
};

// Looks every name up, all at once, until each has ended, `networkMs` passed (a network
// limit: NetworkDuration) or a stop came; then every query still in flight is cancelled and
// its name keeps ended false. The DNS servers are the system's, or those the platform's test
// settings name (PlatformConfig::dnsServers). False when a stop ended the batch.
bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop);

}  // namespace plat::net
