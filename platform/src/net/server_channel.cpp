/*
 * Opens one c-ares channel per distinct DNS server and drives each through the caller's socket
 * wait. OpenServerChannels first builds a system channel with the resolver's flags, a single try
 * and a `listenMs` timeout. It then takes its server list, or the configured one, and duplicates
 * the channel once per server, narrowing each copy to that server. A caller gathers sockets with
 * Sockets, waits on them, and passes the results to Process. Library start-up is shared by every
 * batch and guarded by one mutex.
 */
#include "platform/src/net/server_channel.h"

#include <cstring>
#include <mutex>

#include "platform/config.h"
// Last: on Windows c-ares's header brings in the Win32 headers, whose macros take names of the
// layer's own headers.
#include <ares.h>

namespace plat::net::detail {

namespace {

// The library is started once it works; a failed start is tried again by the next batch.
int StartLibrary() {
    // The lock and flag are shared by all callers, and `started` becomes true only on success, so
    // a failed start is tried again.
    static std::mutex lock;
    static bool started = false;
    std::lock_guard<std::mutex> guard(lock);
    if (started)
        return ARES_SUCCESS;
    // Each attempt calls StartSockets again, until one attempt's library init succeeds.
    StartSockets();
    const int status = ares_library_init(ARES_LIB_INIT_ALL);
    started = status == ARES_SUCCESS;
    return status;
}

std::string Failure(const char* step, int status) {
    return std::string(step) + ": " + ares_strerror(status);
}

bool SameServer(const ares_addr_port_node& a, const ares_addr_port_node& b) {
    if (a.family != b.family || a.udp_port != b.udp_port)
        return false;
    // Family and port must match first; then only the address bytes of that family are compared,
    // and any family other than AF_INET is compared as IPv6.
    return a.family == AF_INET
               ? std::memcmp(&a.addr.addr4, &b.addr.addr4, sizeof a.addr.addr4) == 0
               : std::memcmp(&a.addr.addr6, &b.addr.addr6, sizeof a.addr.addr6) == 0;
}

// A channel's handle, destroyed with it.
struct Handle {
    ares_channel channel = nullptr;
    ~Handle() {
        if (channel)
            ares_destroy(channel);
    }
};

// The servers' list, freed with it.
struct ServerList {
    ares_addr_port_node* first = nullptr;
    ~ServerList() {
        if (first)
            ares_free_data(first);
    }
};

// The channel's search domains, in their order.
std::vector<std::string> SearchDomains(ares_channel channel) {
    std::vector<std::string> domains;
    // `saved` starts zeroed and is freed whether or not the save succeeded; null or empty domain
    // entries are skipped.
    ares_options saved{};
    int mask = 0;
    if (ares_save_options(channel, &saved, &mask) == ARES_SUCCESS) {
        for (int i = 0; i < saved.ndomains; ++i) {
            if (saved.domains[i] && saved.domains[i][0] != '\0')
                domains.emplace_back(saved.domains[i]);
        }
    }
    ares_destroy_options(&saved);
    return domains;
}

}  // namespace

ServerChannel::~ServerChannel() {
    ares_destroy(m_handle);
}

size_t ServerChannel::Sockets(std::vector<SocketWait>& out) const {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    // Slots are filled in order, so the loop stops at the first slot with neither bit set.
    const int bits = ares_getsock(m_handle, sockets, ARES_GETSOCK_MAXNUM);
    size_t count = 0;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const bool read = ARES_GETSOCK_READABLE(bits, i) != 0;
        const bool write = ARES_GETSOCK_WRITABLE(bits, i) != 0;
        if (!read && !write)
            break;
        SocketWait wait;
        wait.socket = static_cast<uint64_t>(sockets[i]);
        wait.read = read;
        wait.write = write;
        // `out` is appended to, not cleared, so one vector can collect the sockets of every
        // channel.
        out.push_back(wait);
        ++count;
    }
    return count;
}

void ServerChannel::Process(const SocketWait* first, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const SocketWait& wait = first[i];
        // Sockets the wait found idle are not handed to c-ares.
        if (!wait.readable && !wait.writable)
            continue;
        const auto socket = static_cast<ares_socket_t>(wait.socket);
        ares_process_fd(m_handle, wait.readable ? socket : ARES_SOCKET_BAD,
                        wait.writable ? socket : ARES_SOCKET_BAD);
    }
    // A call with no socket lets the channel handle expired queries even when no socket was ready.
    ares_process_fd(m_handle, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
}

std::vector<std::unique_ptr<ServerChannel>> OpenServerChannels(int listenMs,
                                                               std::vector<std::string>* domains,
                                                               std::string* error) {
    std::vector<std::unique_ptr<ServerChannel>> channels;
    int status = StartLibrary();
    if (status != ARES_SUCCESS) {
        *error = Failure("ares_library_init", status);
        return channels;
    }
    // The system's settings (servers, search domains), read once; each server's channel is a
    // copy of this one that asks only that server.
    ares_options options{};
    options.flags = ARES_FLAG_IGNTC | ARES_FLAG_NOCHECKRESP | ARES_FLAG_STAYOPEN;
    options.timeout = listenMs;
    options.tries = 1;
    Handle system;
    status = ares_init_options(&system.channel, &options,
                               ARES_OPT_FLAGS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES);
    if (status != ARES_SUCCESS) {
        // Cleared so that Handle's destructor does not destroy a channel that init did not give.
        system.channel = nullptr;
        *error = Failure("ares_init_options", status);
        return channels;
    }
    const std::string configured = Config().dnsServers;
    // A configured list, if not empty, replaces the system's servers; failing to parse it fails
    // the whole open.
    if (!configured.empty() &&
        (status = ares_set_servers_ports_csv(system.channel, configured.c_str())) != ARES_SUCCESS) {
        *error = Failure("ares_set_servers_ports_csv", status);
        return channels;
    }
    *domains = SearchDomains(system.channel);
    ServerList servers;
    if ((status = ares_get_servers_ports(system.channel, &servers.first)) != ARES_SUCCESS) {
        *error = Failure("ares_get_servers_ports", status);
        return channels;
    }
    std::vector<ares_addr_port_node> taken;
    // Duplicates are dropped by a linear scan of earlier servers: a list A, B, A opens two
    // channels, for A and B.
    for (const ares_addr_port_node* server = servers.first; server; server = server->next) {
        ares_addr_port_node one = *server;
        // Cut from the list so that the copy is told about this one server only.
        one.next = nullptr;
        bool seen = false;
        for (const ares_addr_port_node& earlier : taken)
            seen = seen || SameServer(earlier, one);
        if (seen)
            continue;
        taken.push_back(one);
        Handle copy;
        if ((status = ares_dup(&copy.channel, system.channel)) != ARES_SUCCESS) {
            copy.channel = nullptr;
            *error = Failure("ares_dup", status);
            // Returning an empty vector destroys the channels opened so far, so a failure yields
            // none.
            return {};
        }
        if ((status = ares_set_servers_ports(copy.channel, &one)) != ARES_SUCCESS) {
            *error = Failure("ares_set_servers_ports", status);
            return {};
        }
        channels.push_back(std::make_unique<ServerChannel>(copy.channel));
        // The ServerChannel now owns the handle; clearing it keeps Handle from destroying it too.
        copy.channel = nullptr;
    }
    // Reached when the server list is empty: no channel and an error, as on any failure.
    if (channels.empty())
        *error = "no DNS server";
    return channels;
}

}  // namespace plat::net::detail
