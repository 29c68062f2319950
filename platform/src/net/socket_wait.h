// The resolver's sockets as each system waits on them (poll here, WSAPoll on Windows): the
// part of the name lookups (net_lookup.h) that differs between the backends.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::net::detail {

struct SocketWait {
    uint64_t socket = 0;  // the resolver's socket (a descriptor, or a SOCKET on Windows)
    bool read = false;    // wanted
    bool write = false;
    bool readable = false;  // found; an error or a hang-up counts as readable
    bool writable = false;
};

// Whatever the system needs before its first socket (Winsock's start on Windows); once.
void StartSockets();

// Waits at most `realMs` real milliseconds until one of the sockets is ready, and marks what
// each is ready for. Without sockets it only waits.
void WaitForSockets(std::vector<SocketWait>& sockets, int realMs);

}  // namespace plat::net::detail
