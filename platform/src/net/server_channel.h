// The resolver's channels of one batch of lookups: one c-ares channel per DNS server, so the
// batch chooses where each query goes and when a name is asked again. A channel sends each
// query once and keeps listening for its answer until the channel ends; it takes a truncated
// answer (TC) as it is, never asking again over TCP, and passes a server's refusals (SERVFAIL,
// REFUSED) on as answers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/src/net/socket_wait.h"

struct ares_channeldata;

namespace plat::net::detail {

class ServerChannel {
public:
    explicit ServerChannel(ares_channeldata* handle) : m_handle(handle) {}
    ~ServerChannel();  // ends its queries; their answers are dropped
    ServerChannel(const ServerChannel&) = delete;
    ServerChannel& operator=(const ServerChannel&) = delete;

    ares_channeldata* Handle() const { return m_handle; }
    // Appends the sockets to wait on; returns how many.
    size_t Sockets(std::vector<SocketWait>& out) const;
    // Hands it what the wait found on its sockets (`count` of them from `first`), and lets it
    // see its time-outs.
    void Process(const SocketWait* first, size_t count);

private:
    ares_channeldata* m_handle;
};

// Opens a channel for each DNS server, the system's or those of PlatformConfig::dnsServers,
// in their order, each server once, and gives the system's search domains in *domains. A
// query's answer is listened for `listenMs` real milliseconds at most. On failure returns none
// and says why in *error.
std::vector<std::unique_ptr<ServerChannel>> OpenServerChannels(int listenMs,
                                                               std::vector<std::string>* domains,
                                                               std::string* error);

}  // namespace plat::net::detail
