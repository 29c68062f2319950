// The name lookups of net_lookup.h on c-ares, for both backends: the calling thread starts the
// queries, waits on the resolver's sockets (socket_wait.h) in short slices, so that a stop is
// seen at once, and hands what is ready to c-ares.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "platform/config.h"
#include "platform/net_addr.h"
#include "platform/net_lookup.h"
#include "platform/src/net/socket_wait.h"
// Last: on Windows c-ares's header brings in the Win32 headers, whose macros take names of the
// layer's own headers.
#include <ares.h>

namespace plat::net {

bool LookupStop::Stopped() const {
    return (event && event.IsSet()) || (flag && flag());
}

namespace {

using Clock = std::chrono::steady_clock;

// Queries of one channel in flight at once: the answers to them fit its socket's receive
// buffer even when they all come together.
constexpr size_t kQueriesPerChannel = 100;
constexpr size_t kMaxChannels = kMaxLookupsInFlight / kQueriesPerChannel;
// How long a wait on the sockets lasts at most: the stop is looked at in between.
constexpr int kSliceMs = 10;
// Sends of a query: a lost datagram is sent again within the batch's time.
constexpr int kTries = 4;

bool LibraryReady() {
    static const bool ready = [] {
        detail::StartSockets();
        return ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    }();
    return ready;
}

// The wait before a query is sent again: a quarter of the batch's time, within bounds (c-ares
// doubles it at each round over the servers).
int TryMs(Clock::duration batch) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(batch).count() / 4;
    return static_cast<int>(std::clamp<long long>(ms, 250, 2000));
}

// One resolver channel with its sockets and its share of the names.
class Channel {
public:
    Channel() = default;
    ~Channel() {
        if (m_handle)
            ares_destroy(m_handle);  // ends its queries; their answers are dropped
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool Open(int tryMs, const std::string& servers) {
        ares_options options{};
        options.sock_state_cb = &Channel::SocketState;
        options.sock_state_cb_data = this;
        options.timeout = tryMs;
        options.tries = kTries;
        const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
        if (ares_init_options(&m_handle, &options, mask) != ARES_SUCCESS) {
            m_handle = nullptr;
            return false;
        }
        return servers.empty() || ares_set_servers_ports_csv(m_handle, servers.c_str()) == 0;
    }

    ares_channel Handle() const { return m_handle; }
    // The indexes of its names not started yet.
    std::deque<size_t>& Waiting() { return m_waiting; }
    // Its queries in flight: one more at a start, one less at an end.
    size_t InFlight() const { return m_inFlight; }
    void Started() { ++m_inFlight; }
    void Ended() { --m_inFlight; }

    // The sockets to wait on, appended.
    void Sockets(std::vector<detail::SocketWait>& out) const {
        for (const auto& [socket, wanted] : m_sockets) {
            detail::SocketWait wait;
            wait.socket = static_cast<uint64_t>(socket);
            wait.read = wanted.first;
            wait.write = wanted.second;
            out.push_back(wait);
        }
    }
    size_t SocketCount() const { return m_sockets.size(); }

private:
    static void SocketState(void* data, ares_socket_t socket, int read, int write) {
        auto* channel = static_cast<Channel*>(data);
        if (read || write)
            channel->m_sockets[socket] = {read != 0, write != 0};
        else
            channel->m_sockets.erase(socket);
    }

    ares_channel m_handle = nullptr;
    std::map<ares_socket_t, std::pair<bool, bool>> m_sockets;
    std::deque<size_t> m_waiting;
    size_t m_inFlight = 0;
};

class Batch {
public:
    Batch(std::vector<NameLookup>& names, const LookupStop& stop)
        : m_names(names), m_stop(stop), m_queries(names.size()) {}
    ~Batch() {
        m_closed = true;
        m_channels.clear();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // False when a stop ended it.
    bool Run(DWORD networkMs) {
        const Clock::duration span = NetworkDuration(networkMs);
        const Clock::time_point end = Clock::now() + span;
        for (NameLookup& name : m_names) {
            name.address.clear();
            name.ended = false;
        }
        m_pending = m_names.size();
        if (m_pending == 0)
            return !m_stop.Stopped();
        if (!Open(TryMs(span))) {
            EndAll();
            return !m_stop.Stopped();
        }
        bool stopped = false;
        std::vector<detail::SocketWait> sockets;
        std::vector<size_t> counts(m_channels.size());
        while (m_pending > 0) {
            if (m_stop.Stopped()) {
                stopped = true;
                break;
            }
            StartWaiting();
            const Clock::time_point now = Clock::now();
            if (m_pending == 0 || now >= end)
                break;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
            sockets.clear();
            for (size_t i = 0; i < m_channels.size(); ++i) {
                m_channels[i]->Sockets(sockets);
                counts[i] = m_channels[i]->SocketCount();
            }
            detail::WaitForSockets(sockets, static_cast<int>(std::min<long long>(left, kSliceMs)));
            Process(sockets, counts);
        }
        // Whatever is still in flight ends unanswered with the channels.
        m_closed = true;
        m_channels.clear();
        return !stopped;
    }

private:
    struct Query {
        Batch* batch = nullptr;
        size_t index = 0;
        Channel* channel = nullptr;
    };

    bool Open(int tryMs) {
        if (!LibraryReady())
            return false;
        const std::string servers = Config().dnsServers;
        const size_t count =
            std::min(kMaxChannels, (m_names.size() + kQueriesPerChannel - 1) / kQueriesPerChannel);
        for (size_t i = 0; i < count; ++i) {
            auto channel = std::make_unique<Channel>();
            if (!channel->Open(tryMs, servers))
                return false;
            m_channels.push_back(std::move(channel));
        }
        for (size_t i = 0; i < m_names.size(); ++i)
            m_channels[i % count]->Waiting().push_back(i);
        return true;
    }

    // Names that cannot be looked up end without an address.
    void EndAll() {
        for (NameLookup& name : m_names)
            name.ended = true;
        m_pending = 0;
    }

    // Starts the waiting names of every channel that has room.
    void StartWaiting() {
        ares_addrinfo_hints hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = ARES_AI_NOSORT;  // the first address as the answer gives it
        for (const std::unique_ptr<Channel>& channel : m_channels) {
            while (channel->InFlight() < kQueriesPerChannel && !channel->Waiting().empty()) {
                const size_t index = channel->Waiting().front();
                channel->Waiting().pop_front();
                Query& query = m_queries[index];
                query = Query{this, index, channel.get()};
                channel->Started();
                // The answer may come at once (the hosts file, a bad name).
                ares_getaddrinfo(channel->Handle(), m_names[index].host.c_str(), nullptr, &hints,
                                 &Batch::Answered, &query);
            }
        }
    }

    // Hands the ready sockets to their channels (counts[i] of them, in order, are channel i's),
    // and lets every channel see its time-outs.
    void Process(const std::vector<detail::SocketWait>& sockets,
                 const std::vector<size_t>& counts) {
        size_t at = 0;
        for (size_t i = 0; i < m_channels.size(); ++i) {
            Channel* const channel = m_channels[i].get();
            const size_t first = at;
            at += counts[i];
            for (size_t k = first; k < at; ++k) {
                const detail::SocketWait& wait = sockets[k];
                if (!wait.readable && !wait.writable)
                    continue;
                const auto socket = static_cast<ares_socket_t>(wait.socket);
                ares_process_fd(channel->Handle(), wait.readable ? socket : ARES_SOCKET_BAD,
                                wait.writable ? socket : ARES_SOCKET_BAD);
            }
            ares_process_fd(channel->Handle(), ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        }
    }

    static void Answered(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
        const Query& query = *static_cast<Query*>(arg);
        Batch& batch = *query.batch;
        if (!batch.m_closed) {
            NameLookup& name = batch.m_names[query.index];
            if (status == ARES_SUCCESS && result) {
                for (const ares_addrinfo_node* node = result->nodes; node; node = node->ai_next) {
                    if (node->ai_family != AF_INET || !node->ai_addr)
                        continue;
                    sockaddr_in address;
                    std::memcpy(&address, node->ai_addr, sizeof address);
                    name.address = InetNtop4(address.sin_addr.s_addr);
                    break;
                }
            }
            name.ended = true;
            --batch.m_pending;
            query.channel->Ended();
        }
        if (result)
            ares_freeaddrinfo(result);
    }

    std::vector<NameLookup>& m_names;
    const LookupStop& m_stop;
    std::vector<Query> m_queries;
    size_t m_pending = 0;
    bool m_closed = false;
    // Last: the channels go first, while the queries their ends are told of still exist.
    std::vector<std::unique_ptr<Channel>> m_channels;
};

}  // namespace

bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop) {
    Batch batch(names, stop);
    return batch.Run(networkMs);
}

}  // namespace plat::net
