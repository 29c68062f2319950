// The name lookups of net_lookup.h on c-ares, for both backends. The calling thread reads the
// hosts file for the batch's names, then keeps the window of queries (query_window.h) full on
// the DNS servers' channels (server_channel.h), takes queries as lost after their servers'
// measured answer times (answer_times.h) and asks their names again. It waits on the channels'
// sockets (socket_wait.h) in short slices, so a stop is seen at once, and hands what is ready
// to c-ares.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <string>
#include <utility>

#include "platform/config.h"
#include "platform/net_addr.h"
#include "platform/net_lookup.h"
#include "platform/src/net/answer_times.h"
#include "platform/src/net/hosts_file.h"
#include "platform/src/net/name_forms.h"
#include "platform/src/net/query_window.h"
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
using std::chrono::milliseconds;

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
// Queries to one server taken as lost in a row, with no answer of it between: it does not
// answer now.
constexpr int kLostInARow = 2;
// The gaps between a name's tries grow twofold with each try lost or refused, up to this many
// answer waits.
constexpr int kBackOffMost = 4;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

bool Localhost(const std::string& name) {
    return AsciiLower(name) == "localhost";
}

detail::AnswerTimes NewAnswerTimes() {
    return detail::AnswerTimes(milliseconds(kLookupFirstWaitMs), milliseconds(kLookupWaitLeastMs),
                               milliseconds(kLookupWaitMostMs));
}

// One batch: its names, their queries and the servers they go to.
class Batch {
public:
    Batch(std::vector<NameLookup>& names, const LookupStop& stop)
        : m_names(names),
          m_stop(stop),
          m_state(names.size()),
          m_window(kLookupWindowFirst, kLookupWindowLeast, kLookupWindowMost),
          m_times(NewAnswerTimes()) {}
    ~Batch() {
        m_closed = true;
        m_servers.clear();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // False when a stop ended it.
    bool Run(DWORD networkMs) {
        m_start = Clock::now();
        m_quiet = NetworkDuration(networkMs);
        m_firstQuiet = std::max<Clock::duration>(m_quiet, NetworkDuration(kLookupFirstAnswerMs));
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
        size_t form = 0;
        Clock::time_point sent;
        bool inWindow = true;  // counted in the window
        bool lost = false;     // taken as lost, still listened for
        bool refused = false;  // refused: keeps its place in the window until its wait is over
    };
    struct NameState {
        std::vector<std::string> forms;  // what is asked, in turn
        size_t form = 0;                 // the form asked now
        size_t server = kNone;           // where the last try went
        int asking = 0;                  // its queries in the window, waiting for an answer
        int alive = 0;                   // its queries still listened for
        int lost = 0;                    // its tries taken as lost
        int refusals = 0;
        bool queued = false;  // waiting for its next try
    };
    struct Server {
        std::unique_ptr<detail::ServerChannel> channel;
        detail::AnswerTimes times = NewAnswerTimes();
        bool answered = false;               // has answered a query (not only refused one)
        bool failing = false;                // unreachable, or refused, and never answered
        int lostInARow = 0;                  // queries taken as lost since its last answer
        Clock::time_point lastAnsweredSent;  // when the latest query it answered was sent
    };
    // A name waiting to be asked again from a time on.
    struct Again {
        Clock::time_point due;
        size_t name = 0;
        bool operator>(const Again& other) const { return due > other.due; }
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
        std::vector<std::string> domains;
        std::vector<std::unique_ptr<detail::ServerChannel>> channels =
            detail::OpenServerChannels(kListenMs, &domains, &error);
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
        for (std::unique_ptr<detail::ServerChannel>& channel : channels) {
            m_servers.emplace_back();
            m_servers.back().channel = std::move(channel);
        }
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (!m_names[i].ended)
                m_state[i].forms = detail::NameForms(m_names[i].host, domains);
        }
        return true;
    }

    // True when a stop ended the loop.
    bool Loop() {
        std::vector<detail::SocketWait> sockets;
        std::vector<size_t> counts(m_servers.size());
        while (m_pending > 0) {
            if (m_stop.Stopped())
                return true;
            Expire(Clock::now());
            StartQueries();
            if (m_stop.Stopped())
                return true;
            const Clock::time_point now = Clock::now();
            const Clock::time_point end = Deadline();
            if (m_pending == 0 || now >= end)
                break;
            const Clock::time_point wake =
                std::min({end, now + milliseconds(kSliceMs), NextExpiry(), NextDue()});
            const auto waitMs = std::chrono::ceil<milliseconds>(wake - now).count();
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

    // When the batch ends: kLookupFirstAnswerMs (or its quiet time) after its start while no
    // server has answered; after that, its quiet time (or the measured answer wait, if longer)
    // after the first query sent since the last answer was taken as lost (names asked again
    // meanwhile may still be answered). While nothing has been sent since the last answer but
    // queries wait for their answers or names for their next try, the batch waits for them.
    // At its hard end at most.
    Clock::time_point Deadline() const {
        if (!m_answered)
            return std::min(m_start + m_firstQuiet, m_hardEnd);
        const Clock::duration quiet = Quiet();
        if (m_askedSinceAnswer)
            return std::min(m_quietFrom + quiet, m_hardEnd);
        if (!m_inWindow.empty() || !m_again.empty() || !m_first.empty() || !m_next.empty())
            return m_hardEnd;
        return std::min(m_lastAnswer + quiet, m_hardEnd);
    }

    // How long the batch waits for an answer to what it asked since the last one.
    Clock::duration Quiet() const { return std::max<Clock::duration>(m_quiet, m_times.Wait()); }

    // The batch's answer wait: a round of the window.
    Clock::duration Round() const { return m_times.Wait(); }

    // How long a query waits for its answer: its server's measured wait (the batch's while the
    // server has none).
    Clock::duration WaitOf(const Query& query) const { return WaitOf(m_servers[query.server]); }
    Clock::duration WaitOf(const Server& server) const {
        return server.times.Measured() ? server.times.Wait() : m_times.Wait();
    }

    // How long a name waits for its next try after its tries so far were lost or refused
    // (`misses`), on top of the wait that found the last one lost: the gaps between its tries
    // grow twofold each time, to kBackOffMost waits, and stay within the batch's quiet time,
    // so that the name has its next try before the batch ends for want of answers.
    Clock::duration GapAfter(const Query& query, int misses, bool refused) const {
        const int times = std::min(1 << std::min(misses - 1, 30), kBackOffMost);
        const Clock::duration wait = WaitOf(query);
        const Clock::duration most = std::max<Clock::duration>(Quiet() - wait, {});
        return std::min<Clock::duration>(wait * (times - (refused ? 0 : 1)), most);
    }

    Clock::time_point NextExpiry() const {
        Clock::time_point next = Clock::time_point::max();
        for (const Query* query : m_inWindow)
            next = std::min(next, query->sent + WaitOf(*query));
        return next;
    }

    // When a name waiting for its next try falls due; none while the window is full.
    Clock::time_point NextDue() const {
        if (m_again.empty() || m_inWindow.size() >= m_window.Size())
            return Clock::time_point::max();
        return m_again.top().due;
    }

    // Queries whose wait is over leave the window: unanswered ones are taken as lost, and
    // their names asked again; refused ones have kept their place long enough.
    void Expire(Clock::time_point now) {
        for (size_t i = 0; i < m_inWindow.size();) {
            Query& query = *m_inWindow[i];
            if (now < query.sent + WaitOf(query)) {
                ++i;
                continue;
            }
            m_inWindow[i] = m_inWindow.back();
            m_inWindow.pop_back();
            query.inWindow = false;
            if (query.refused)
                continue;
            query.lost = true;
            NameState& state = m_state[query.name];
            --state.asking;
            ++state.lost;
            Server& server = m_servers[query.server];
            ++server.lostInARow;
            // A loss is the resolver's load only while it answered nothing sent after it (a
            // rate limit drops every query past it); a name never answered among answered ones
            // is that name's own.
            if (server.lastAnsweredSent <= query.sent)
                m_window.Overloaded(now, Round());
            if (state.asking == 0)
                Queue(query.name, now + GapAfter(query, state.lost, false), false);
        }
    }

    // The name's next try from `due` on; ahead of first tries when it goes on to its next form.
    void Queue(size_t index, Clock::time_point due, bool nextForm) {
        NameState& state = m_state[index];
        if (m_names[index].ended || state.queued)
            return;
        state.queued = true;
        if (nextForm)
            m_next.push_back(index);
        else
            m_again.push(Again{due, index});
    }

    // Fills the window: names going on to their next form, first tries in the list's order,
    // then further tries as they fall due.
    void StartQueries() {
        size_t started = 0;
        Clock::time_point now = Clock::now();
        while (m_inWindow.size() < m_window.Size()) {
            if (++started % kStartsPerLook == 0) {
                now = Clock::now();
                if (m_stop.Stopped() || now >= Deadline())
                    return;
            }
            size_t index = 0;
            if (!m_next.empty()) {
                index = m_next.front();
                m_next.pop_front();
                m_state[index].queued = false;
            } else if (!m_first.empty()) {
                index = m_first.front();
                m_first.pop_front();
            } else if (!m_again.empty() && m_again.top().due <= now) {
                index = m_again.top().name;
                m_again.pop();
                m_state[index].queued = false;
            } else {
                return;
            }
            if (!m_names[index].ended)
                Send(index);
        }
    }

    bool Up(const Server& server) const {
        return server.answered && !server.failing && server.lostInARow < kLostInARow;
    }
    bool Down(const Server& server) const {
        return server.failing || server.lostInARow >= kLostInARow;
    }

    // Where a try of the name goes. While some server answers now: a first try to the first of
    // them, a further one to the next of them after the last it went to. Otherwise every
    // server not known to fail (every server when all do).
    std::vector<size_t> Targets(const NameState& state) const {
        std::vector<size_t> up;
        for (size_t i = 0; i < m_servers.size(); ++i) {
            if (Up(m_servers[i]))
                up.push_back(i);
        }
        if (!up.empty()) {
            if (state.server == kNone)
                return {up.front()};
            const auto next = std::upper_bound(up.begin(), up.end(), state.server);
            return {next == up.end() ? up.front() : *next};
        }
        std::vector<size_t> targets;
        for (size_t i = 0; i < m_servers.size(); ++i) {
            if (!Down(m_servers[i]))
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
        const std::vector<size_t> targets = Targets(state);
        const Clock::time_point now = Clock::now();
        const Clock::time_point lostAt = now + WaitOf(m_servers[targets.front()]);
        if (!m_askedSinceAnswer) {
            m_askedSinceAnswer = true;
            m_quietFrom = lostAt;
        }
        // Every query of the try is counted before the first is sent: an answer may come at
        // once (a name that cannot be asked, a server known unreachable), and the try has
        // failed only when all of them have.
        std::vector<Query*> queries;
        for (const size_t server : targets) {
            state.server = server;
            m_queries.push_back(Query{this, index, server, state.form, now});
            queries.push_back(&m_queries.back());
            m_inWindow.push_back(queries.back());
            ++state.asking;
            ++state.alive;
        }
        const std::string& form = state.forms[state.form];
        for (Query* query : queries) {
            ares_query(m_servers[query->server].channel->Handle(), form.c_str(), kClassIn, kTypeA,
                       &Batch::Answered, query);
        }
    }

    void LeaveWindow(Query& query) {
        if (!query.inWindow)
            return;
        query.inWindow = false;
        const auto at = std::find(m_inWindow.begin(), m_inWindow.end(), &query);
        if (at != m_inWindow.end()) {
            *at = m_inWindow.back();
            m_inWindow.pop_back();
        }
    }

    void End(NameLookup& name, std::string address) {
        if (name.ended)
            return;
        name.address = std::move(address);
        name.ended = true;
        --m_pending;
    }

    // Ends the name; its other queries waiting for an answer leave the window.
    void EndName(size_t index, std::string address) {
        End(m_names[index], std::move(address));
        for (size_t i = 0; i < m_inWindow.size();) {
            Query& query = *m_inWindow[i];
            if (query.name != index || query.refused) {
                ++i;
                continue;
            }
            query.inWindow = false;
            m_inWindow[i] = m_inWindow.back();
            m_inWindow.pop_back();
        }
    }

    // A server answered (the name's address, or that it has none); a name not ended before
    // starts the batch's quiet time anew.
    void Heard(Query& query, Clock::time_point now) {
        Server& server = m_servers[query.server];
        server.answered = true;
        server.failing = false;
        server.lostInARow = 0;
        server.lastAnsweredSent = std::max(server.lastAnsweredSent, query.sent);
        if (query.lost)
            m_window.LateAnswer(query.sent);
        m_window.Answered(now, Round());
        if (m_names[query.name].ended)
            return;
        m_answered = true;
        m_lastAnswer = now;
        m_askedSinceAnswer = false;
    }

    // The name was refused, or could not be sent: asked again later (at once when it may go
    // to another server), or ended once it has been refused kLookupRefusals times and nothing
    // of it is still listened for.
    void Refused(size_t index, const Query& query, bool wait, Clock::time_point now) {
        NameState& state = m_state[index];
        // Another query of the try may still be answered.
        if (m_names[index].ended || state.asking > 0)
            return;
        if (++state.refusals >= kLookupRefusals) {
            if (state.alive == 0)
                EndName(index, std::string());
            return;
        }
        Queue(index, now + (wait ? GapAfter(query, state.refusals, true) : Clock::duration{}),
              false);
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
        batch.Reply(query, status, answer, size);
    }

    void Reply(Query& query, int status, const unsigned char* answer, int size) {
        const Clock::time_point now = Clock::now();
        NameState& state = m_state[query.name];
        Server& server = m_servers[query.server];
        --state.alive;
        const bool asking = query.inWindow && !query.refused;
        if (asking)
            --state.asking;
        switch (status) {
            case ARES_SUCCESS:
            case ARES_ENODATA:
            case ARES_ENOTFOUND: {
                LeaveWindow(query);
                server.times.Add(now - query.sent);
                m_times.Add(now - query.sent);
                Heard(query, now);
                if (m_names[query.name].ended)
                    return;
                std::string address;
                if (status == ARES_SUCCESS) {
                    FirstAddress(answer, size, &address);
                } else if (query.form != state.form || state.form + 1 < state.forms.size()) {
                    // No such name in this form: the next one (unless an earlier form's late
                    // answer, the name having gone on already).
                    if (query.form == state.form) {
                        ++state.form;
                        state.lost = 0;
                    }
                    if (state.asking == 0)
                        Queue(query.name, now, true);
                    return;
                }
                EndName(query.name, std::move(address));
                return;
            }
            case ARES_EBADNAME:
            case ARES_EBADQUERY:
            case ARES_EBADFAMILY:
                LeaveWindow(query);
                EndName(query.name, std::string());  // no server could answer it
                return;
            case ARES_ESERVFAIL:
            case ARES_EREFUSED:
                server.times.Add(now - query.sent);
                if (server.answered && query.inWindow) {
                    // Back-pressure: the query keeps its place for its wait.
                    query.refused = true;
                    m_window.Overloaded(now, Round());
                    Refused(query.name, query, true, now);
                    return;
                }
                LeaveWindow(query);
                server.failing = server.failing || !server.answered;
                Refused(query.name, query, server.answered || AllFail(), now);
                return;
            case ARES_ECONNREFUSED:
                LeaveWindow(query);
                if (server.answered)
                    server.lostInARow = kLostInARow;
                else
                    server.failing = true;
                Refused(query.name, query, AllFail(), now);
                return;
            default:
                // The channel's own end (beyond any batch), or it could not send.
                LeaveWindow(query);
                Refused(query.name, query, AllFail(), now);
                return;
        }
    }

    // Whether every server is known to fail: a refused name then waits before its next try.
    bool AllFail() const {
        return std::all_of(m_servers.begin(), m_servers.end(),
                           [this](const Server& server) { return Down(server); });
    }

    std::vector<NameLookup>& m_names;
    const LookupStop& m_stop;
    std::vector<NameState> m_state;
    detail::QueryWindow m_window;
    detail::AnswerTimes m_times;  // of every server's answers
    std::deque<Query> m_queries;  // every query of the batch, in place until its end
    std::vector<Query*> m_inWindow;
    std::deque<size_t> m_next;   // names going on to their next form
    std::deque<size_t> m_first;  // names not tried yet
    std::priority_queue<Again, std::vector<Again>, std::greater<Again>> m_again;
    size_t m_pending = 0;  // names not ended
    bool m_closed = false;
    Clock::time_point m_start;
    Clock::time_point m_hardEnd;
    Clock::duration m_quiet{};
    Clock::duration m_firstQuiet{};
    bool m_answered = false;
    Clock::time_point m_lastAnswer;
    bool m_askedSinceAnswer = false;
    Clock::time_point m_quietFrom;  // when the first query sent since the last answer is lost
    // Last: the channels go first, while the queries their ends are told of still exist.
    std::vector<Server> m_servers;
};

}  // namespace

bool LookUpIPv4(std::vector<NameLookup>& names, DWORD networkMs, const LookupStop& stop) {
    Batch batch(names, stop);
    return batch.Run(networkMs);
}

}  // namespace plat::net
