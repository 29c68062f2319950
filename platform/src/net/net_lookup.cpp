// The name lookups of net_lookup.h on c-ares, for both backends. The calling thread reads the
// hosts file for the batch's names, then keeps a bounded window of queries on the DNS servers'
// channels (server_channel.h): whenever a query ends or gives its slot up, the next name takes
// its place. It waits on the channels' sockets (socket_wait.h) in short slices, so a stop is
// seen at once, and hands what is ready to c-ares.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/config.h"
#include "platform/net_addr.h"
#include "platform/net_lookup.h"
#include "platform/src/net/hosts_file.h"
#include "platform/src/net/server_channel.h"
#include "platform/src/net/socket_wait.h"
#include "platform/text.h"
// Last: on Windows c-ares's header brings in the Win32 headers, whose macros take names of the
// layer's own headers.
#include <ares.h>

namespace plat::net {

bool LookupStop::Stopped() const {
    return (event && event.IsSet()) || (flag && flag());
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClassIn = 1;
constexpr int kTypeA = 1;
// How long a wait on the sockets lasts at most: the stop is looked at in between.
constexpr int kSliceMs = 10;
// Queries started between two looks at the stop and the clock.
constexpr size_t kStartsPerLook = 32;
// Stretches of the list the first tries take from in turn.
constexpr size_t kInterleave = 16;
// How long the channels listen for an answer: beyond any batch.
constexpr int kListenMs = 60000;

bool Localhost(const std::string& name) {
    return AsciiLower(name) == "localhost";
}

// One batch: its names, their queries and the servers they go to.
class Batch {
public:
    Batch(std::vector<NameLookup>& names, const LookupStop& stop)
        : m_names(names), m_stop(stop), m_state(names.size()) {}
    ~Batch() {
        m_closed = true;
        m_servers.clear();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // False when a stop ended it.
    bool Run(DWORD networkMs) {
        m_start = Clock::now();
        m_lastAnswer = m_start;
        m_quiet = NetworkDuration(networkMs);
        m_hardEnd = m_start + std::max<Clock::duration>(m_quiet, NetworkDuration(kLookupLimitMs));
        for (NameLookup& name : m_names) {
            name.address.clear();
            name.error.clear();
            name.ended = false;
        }
        m_pending = m_names.size();
        if (m_stop.Stopped())
            return false;
        if (!AnswerLocally())
            return false;
        if (m_pending == 0)
            return true;
        if (!Open())
            return !m_stop.Stopped();
        FirstTriesInterleaved();
        const bool stopped = Loop();
        // Whatever is still in flight ends unanswered with the channels.
        m_closed = true;
        m_servers.clear();
        return !stopped;
    }

private:
    struct Query {
        Batch* batch = nullptr;
        size_t name = 0;
        size_t server = 0;
        Clock::time_point sent;
        bool holdsSlot = false;
    };
    struct NameState {
        int tries = 0;        // sends (one to several servers counts once)
        int alive = 0;        // its queries still listened for
        int holding = 0;      // its queries holding a slot of the window
        bool queued = false;  // waiting for another try
        size_t server = 0;    // where the last try went
    };
    struct Server {
        std::unique_ptr<detail::ServerChannel> channel;
        int answers = 0;       // replies that ended a name
        bool failing = false;  // unreachable, or refused a query, and never answered
    };

    // The names the hosts file answers, addresses and "localhost"; false when a stop came.
    bool AnswerLocally() {
        std::vector<std::string> wanted;
        for (NameLookup& name : m_names) {
            uint32_t address = 0;
            if (name.host.empty()) {
                End(name, std::string());
            } else if (InetPton4(name.host, &address) == 1) {
                End(name, InetNtop4(address));
            } else {
                wanted.push_back(name.host);
            }
        }
        if (wanted.empty())
            return true;
        detail::HostsFileNames hosts(wanted);
        const bool read = hosts.Read(detail::SystemHostsFile(), [this] {
            return !m_stop.Stopped() && Clock::now() < Deadline();
        });
        if (!read && m_stop.Stopped())
            return false;
        for (NameLookup& name : m_names) {
            uint32_t address = 0;
            if (name.ended)
                continue;
            if (hosts.Find(name.host, &address))
                End(name, InetNtop4(address));
            else if (Localhost(name.host))  // never asked of a DNS server
                End(name, "127.0.0.1");
        }
        return true;
    }

    // The first tries go out in an order that takes in turn from kInterleave stretches of the
    // list, so names that are never answered, gathered in one place (a dead site's nodes), do
    // not hold the window before any other name had a try.
    void FirstTriesInterleaved() {
        const size_t count = m_names.size();
        const size_t stretch = (count + kInterleave - 1) / kInterleave;
        for (size_t offset = 0; offset < stretch; ++offset) {
            for (size_t index = offset; index < count; index += stretch) {
                if (!m_names[index].ended)
                    m_first.push_back(index);
            }
        }
    }

    bool Open() {
        std::string error;
        std::vector<std::unique_ptr<detail::ServerChannel>> channels =
            detail::OpenServerChannels(kListenMs, &error);
        if (channels.empty()) {
            // Names that cannot be looked up end without an address, and say why.
            for (NameLookup& name : m_names) {
                if (!name.ended) {
                    name.error = error;
                    End(name, std::string());
                }
            }
            return false;
        }
        for (std::unique_ptr<detail::ServerChannel>& channel : channels)
            m_servers.push_back(Server{std::move(channel)});
        return true;
    }

    // True when a stop ended the loop.
    bool Loop() {
        std::vector<detail::SocketWait> sockets;
        std::vector<size_t> counts(m_servers.size());
        while (m_pending > 0) {
            if (m_stop.Stopped())
                return true;
            GiveSlotsUp(Clock::now());
            StartQueries();
            if (m_stop.Stopped())
                return true;
            const Clock::time_point now = Clock::now();
            const Clock::time_point end = Deadline();
            if (m_pending == 0 || now >= end)
                break;
            Clock::time_point wake = std::min(end, now + std::chrono::milliseconds(kSliceMs));
            if (const Query* oldest = OldestSlot())
                wake = std::min(wake, oldest->sent + SlotTime());
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
            sockets.clear();
            for (size_t i = 0; i < m_servers.size(); ++i)
                counts[i] = m_servers[i].channel->Sockets(sockets);
            detail::WaitForSockets(sockets, static_cast<int>(std::max<long long>(waitMs, 0)));
            size_t at = 0;
            for (size_t i = 0; i < m_servers.size(); ++i) {
                m_servers[i].channel->Process(sockets.data() + at, counts[i]);
                at += counts[i];
            }
        }
        return false;
    }

    // The batch ends its quiet time after its start or its last answer, at its hard end at
    // most.
    Clock::time_point Deadline() const { return std::min(m_lastAnswer + m_quiet, m_hardEnd); }

    static Clock::duration SlotTime() { return std::chrono::milliseconds(kLookupSlotMs); }

    const Query* OldestSlot() {
        while (!m_slots.empty() && !m_slots.front()->holdsSlot)
            m_slots.pop_front();
        return m_slots.empty() ? nullptr : m_slots.front();
    }

    // Queries unanswered for their slot's time give it up; they are still listened for.
    void GiveSlotsUp(Clock::time_point now) {
        while (const Query* oldest = OldestSlot()) {
            if (now - oldest->sent < SlotTime())
                break;
            Query& query = *m_slots.front();
            m_slots.pop_front();
            Release(query);
            AfterTry(query.name);
        }
    }

    // Fills the window: first tries in the list's order, then further tries in the order their
    // names fell back.
    void StartQueries() {
        size_t started = 0;
        while (m_window < kLookupWindow) {
            if (++started % kStartsPerLook == 0 && (m_stop.Stopped() || Clock::now() >= Deadline()))
                return;
            size_t index = 0;
            if (!m_first.empty()) {
                index = m_first.front();
                m_first.pop_front();
            } else if (!m_again.empty()) {
                index = m_again.front();
                m_again.pop_front();
                m_state[index].queued = false;
            } else {
                return;
            }
            if (!m_names[index].ended)
                Send(index);
        }
    }

    // Where a try of the name goes: the servers that answered, in turn; before any has, every
    // server not known to fail (every server when all do).
    std::vector<size_t> Targets(size_t index) const {
        std::vector<size_t> answering;
        for (size_t i = 0; i < m_servers.size(); ++i) {
            if (m_servers[i].answers > 0)
                answering.push_back(i);
        }
        if (!answering.empty()) {
            const NameState& state = m_state[index];
            if (state.tries == 0)
                return {answering.front()};
            const auto next = std::upper_bound(answering.begin(), answering.end(), state.server);
            return {next == answering.end() ? answering.front() : *next};
        }
        std::vector<size_t> targets;
        for (size_t i = 0; i < m_servers.size(); ++i) {
            if (!m_servers[i].failing)
                targets.push_back(i);
        }
        if (targets.empty()) {
            for (size_t i = 0; i < m_servers.size(); ++i)
                targets.push_back(i);
        }
        return targets;
    }

    void Send(size_t index) {
        NameState& state = m_state[index];
        const std::vector<size_t> targets = Targets(index);
        ++state.tries;
        for (const size_t server : targets) {
            if (m_names[index].ended)  // ended at once by an earlier target
                return;
            state.server = server;
            m_queries.push_back(Query{this, index, server, Clock::now(), true});
            Query& query = m_queries.back();
            ++m_window;
            ++state.holding;
            ++state.alive;
            m_slots.push_back(&query);
            // The answer may come at once (a name that cannot be asked).
            ares_search(m_servers[server].channel->Handle(), m_names[index].host.c_str(), kClassIn,
                        kTypeA, &Batch::Answered, &query);
        }
    }

    void Release(Query& query) {
        if (!query.holdsSlot)
            return;
        query.holdsSlot = false;
        --m_window;
        --m_state[query.name].holding;
    }

    // After a try of the name gave nothing: another try once none of its queries holds a slot,
    // while it has tries left; without tries and queries left it ends without an address.
    void AfterTry(size_t index) {
        NameState& state = m_state[index];
        if (m_names[index].ended || state.holding > 0 || state.queued)
            return;
        if (state.tries < kLookupTries) {
            state.queued = true;
            m_again.push_back(index);
        } else if (state.alive == 0) {
            End(m_names[index], std::string());
        }
    }

    void End(NameLookup& name, std::string address) {
        if (name.ended)
            return;
        name.address = std::move(address);
        name.ended = true;
        --m_pending;
    }

    // The first IPv4 address of an answer; false for none.
    static bool FirstAddress(const unsigned char* answer, int size, std::string* address) {
        ares_addrttl addresses[1];
        int count = 1;
        if (ares_parse_a_reply(answer, size, nullptr, addresses, &count) != ARES_SUCCESS ||
            count < 1)
            return false;
        uint32_t value = 0;
        std::memcpy(&value, &addresses[0].ipaddr, sizeof value);
        *address = InetNtop4(value);
        return true;
    }

    static void Answered(void* arg, int status, int /*timeouts*/, unsigned char* answer, int size) {
        Query& query = *static_cast<Query*>(arg);
        Batch& batch = *query.batch;
        if (batch.m_closed)
            return;
        NameState& state = batch.m_state[query.name];
        --state.alive;
        batch.Release(query);
        Server& server = batch.m_servers[query.server];
        NameLookup& name = batch.m_names[query.name];
        switch (status) {
            case ARES_SUCCESS:
            case ARES_ENODATA:
            case ARES_ENOTFOUND: {
                // The server's answer: the name's address, or none.
                std::string address;
                if (status == ARES_SUCCESS)
                    FirstAddress(answer, size, &address);
                ++server.answers;
                server.failing = false;
                batch.m_lastAnswer = Clock::now();
                batch.End(name, std::move(address));
                return;
            }
            case ARES_EBADNAME:
            case ARES_EBADQUERY:
            case ARES_EBADFAMILY:
                batch.End(name, std::string());  // no server could answer it
                return;
            case ARES_ECONNREFUSED:
            case ARES_ETIMEOUT:
            case ARES_ESERVFAIL:
            case ARES_EREFUSED:
                if (server.answers == 0)
                    server.failing = true;
                break;
            default:
                break;
        }
        batch.AfterTry(query.name);
    }

    std::vector<NameLookup>& m_names;
    const LookupStop& m_stop;
    std::vector<NameState> m_state;
    std::deque<Query> m_queries;  // every query of the batch, in place until its end
    std::deque<Query*> m_slots;   // the queries holding a slot, oldest first (and some released)
    std::deque<size_t> m_first;   // names not tried yet
    std::deque<size_t> m_again;   // names waiting for another try
    size_t m_window = 0;          // slots held
    size_t m_pending = 0;         // names not ended
    bool m_closed = false;
    Clock::time_point m_start;
    Clock::time_point m_lastAnswer;
    Clock::time_point m_hardEnd;
    Clock::duration m_quiet{};
    // Last: the channels go first, while the queries their ends are told of still exist.
    std::vector<Server> m_servers;
};

}  // namespace

bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop) {
    Batch batch(names, stop);
    return batch.Run(networkMs);
}

}  // namespace plat::net
