/*
 * Runs a DNS server on a UDP port and a thread of its own. The thread reads each query's question
 * and picks an answer from the first label of the asked name: an address, NXDOMAIN, no answer at
 * all, a truncated or oversized reply, or a CNAME chain, perhaps after a delay. Replies wait in a
 * queue ordered by when they are due, and the same loop sends them between waits for new
 * datagrams. Options can silence the server, limit its rate, cap the queue or mute whole domains.
 * Atomic counters shared with the owning object tell tests what happened to the queries.
 */
#include "support/dns_double.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/net_udp.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// DNS wire values: type A is 1, CNAME is 5, class IN is 1, reply code 3 is NXDOMAIN and 5 is
// REFUSED.
constexpr int kHeaderBytes = 12;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeCname = 5;
constexpr uint16_t kClassIn = 1;
constexpr uint8_t kNoSuchName = 3;
constexpr uint8_t kRefused = 5;
// A wait for queries lasts at most this (real time), so a stop is seen soon.
constexpr double kSliceMs = 5;

// What the first label asks for.
struct Plan {
    // A label that matches no pattern keeps kNoSuchName and gets an NXDOMAIN reply.
    enum Kind { kNever, kNoSuchName, kAddress, kTruncated, kBig, kChain } kind = kNoSuchName;
    int delayMs = 0;
    int number = 0;
};

// "<prefix><digits>-<digits>": the two numbers; false when the label is not of that form.
bool Numbers(const std::string& label, const std::string& prefix, int* first, int* second) {
    // Example: with prefix "late", "late250-7" gives 250 and 7, and "now-5" with prefix "now"
    // gives 0 and 5 because an empty first number counts as 0.
    if (label.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = label.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash + 1 >= rest.size())
        return false;
    const auto digits = [](const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string a = rest.substr(0, dash);
    const std::string b = rest.substr(dash + 1);
    // The second number is held to six digits; the first may be empty but, if present, must be all
    // digits.
    if ((!a.empty() && !digits(a)) || !digits(b) || b.size() > 6)
        return false;
    *first = a.empty() ? 0 : std::atoi(a.c_str());
    *second = std::atoi(b.c_str());
    return true;
}

Plan PlanFor(const std::string& firstLabel) {
    static const struct {
        const char* prefix;
        Plan::Kind kind;
    } kAtOnce[] = {{"now", Plan::kAddress},
                   {"never", Plan::kNever},
                   {"tc", Plan::kTruncated},
                   {"big", Plan::kBig},
                   {"chain", Plan::kChain}};
    Plan plan;
    int ms = 0;
    int n = 0;
    for (const auto& pattern : kAtOnce) {
        // These patterns accept no delay: "now-5" and "now0-5" mean an address at once, while
        // "now3-5" matches none of them and falls through to NXDOMAIN.
        if (Numbers(firstLabel, pattern.prefix, &ms, &n) && ms == 0) {
            plan.kind = pattern.kind;
            plan.number = n;
            return plan;
        }
    }
    if (Numbers(firstLabel, "late", &ms, &n)) {
        plan.kind = Plan::kAddress;
        plan.delayMs = ms;
        plan.number = n;
    }
    return plan;
}

void Put16(Bytes& out, int value) {
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

// A record of the answer section: its owner at `owner` (a compression pointer), then its
// type, class, time to live and data.
void PutRecord(Bytes& out, int owner, uint16_t type, const Bytes& data) {
    // The owner is a pointer to an offset in the message, so each record is 12 bytes before its
    // data; an A record is 16.
    Put16(out, 0xC000 | owner);
    Put16(out, type);
    Put16(out, kClassIn);
    // The 32-bit time to live is written as two halves, 0 and 60, so it is 60 seconds.
    Put16(out, 0);
    Put16(out, 60);
    Put16(out, static_cast<int>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// The same mapping as AddressOf: n = 300 gives 127.1.1.44.
Bytes AddressData(int n) {
    return {127, 1, static_cast<uint8_t>((n >> 8) & 0xFF), static_cast<uint8_t>(n & 0xFF)};
}

constexpr int kQuestionName = kHeaderBytes;  // where the question's name starts
constexpr size_t kUdpLimit = 512;
constexpr int kManyAddresses = 40;
constexpr int kChainLinks = 20;

// The records of the plan after the question; their count.
int PutAnswers(const Plan& plan, Bytes& reply) {
    switch (plan.kind) {
        case Plan::kAddress:
            PutRecord(reply, kQuestionName, kTypeA, AddressData(plan.number));
            return 1;
        case Plan::kTruncated:
        case Plan::kBig: {
            int count = 0;
            const size_t recordBytes = 16;
            while (count < kManyAddresses) {
                // Example: for "tc-1.dns.test" the header and question take 31 bytes, so 30
                // records fit (511 bytes) and the 31st would pass 512; kBig ignores the limit and
                // always puts 40.
                if (plan.kind == Plan::kTruncated && reply.size() + recordBytes > kUdpLimit)
                    break;
                PutRecord(reply, kQuestionName, kTypeA, AddressData(plan.number + count));
                ++count;
            }
            if (plan.kind == Plan::kTruncated)
                reply[2] |= 0x02;  // TC
            return count;
        }
        case Plan::kChain: {
            // Each alias is "link-<k>-<padding>" under the question's name.
            int owner = kQuestionName;
            for (int k = 0; k < kChainLinks; ++k) {
                const std::string label = "link-" + std::to_string(k) + "-aliases-of-the-name";
                Bytes data;
                data.push_back(static_cast<uint8_t>(label.size()));
                data.insert(data.end(), label.begin(), label.end());
                Put16(data, 0xC000 | kQuestionName);
                // The CNAME's data starts after the 12 bytes of record header, and the next record
                // is owned by that alias, so the records form a chain ending in one A record.
                const int dataAt = static_cast<int>(reply.size()) + 12;
                PutRecord(reply, owner, kTypeCname, data);
                owner = dataAt;
            }
            PutRecord(reply, owner, kTypeA, AddressData(plan.number));
            return kChainLinks + 1;
        }
        default:
            return 0;
    }
}

// A query's question: its name (in lower case) and where it ends; false for a datagram that is
// not a query with a question.
struct Question {
    std::string name;
    std::string firstLabel;
    uint16_t type = 0;
    uint16_t klass = 0;
    int end = 0;
};

bool ReadQuestion(const uint8_t* query, int size, Question* question) {
    // Rejects datagrams shorter than a header and replies (the QR bit set).
    if (size < kHeaderBytes || (query[2] & 0x80) != 0)
        return false;
    const int questions = (query[4] << 8) | query[5];
    if (questions < 1)
        return false;
    int at = kHeaderBytes;
    while (at < size && query[at] != 0) {
        const int length = query[at];
        // Compression pointers and labels running past the datagram end the parse as not a query.
        if ((length & 0xC0) != 0 || at + 1 + length > size)
            return false;
        const std::string label(reinterpret_cast<const char*>(query) + at + 1, length);
        if (question->name.empty())
            question->firstLabel = label;
        else
            question->name += '.';
        question->name += label;
        at += 1 + length;
    }
    // Needs the terminating zero plus two bytes of type and two of class; a name with no zero
    // before the end also fails here.
    if (at + 5 > size)
        return false;
    at += 1;
    question->type = static_cast<uint16_t>((query[at] << 8) | query[at + 1]);
    question->klass = static_cast<uint16_t>((query[at + 2] << 8) | query[at + 3]);
    question->end = at + 4;
    // Names are lowered so patterns and silent domains match however the client cased the name.
    for (std::string* text : {&question->name, &question->firstLabel}) {
        for (char& c : *text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}

// The header and question of the reply to a query, with the reply code given.
Bytes ReplyStart(const uint8_t* query, const Question& question, uint8_t code) {
    Bytes reply(query, query + question.end);
    // The mask clears the AA and TC bits of the query and keeps its opcode and RD bit.
    reply[2] = static_cast<uint8_t>(0x80 | (query[2] & 0x79));  // an answer; opcode and RD kept
    reply[3] = static_cast<uint8_t>(0x80 | code);               // recursion available
    reply[4] = 0;
    // Only the first question is echoed: the copy stops where it ends, so the count is set to one
    // and the other counts to zero.
    reply[5] = 1;
    for (int i = 6; i < kHeaderBytes; ++i)
        reply[i] = 0;
    return reply;
}

// The answer to a query by its plan.
Bytes Answer(const uint8_t* query, const Question& question, const Plan& plan) {
    if (plan.kind == Plan::kNoSuchName)
        return ReplyStart(query, question, kNoSuchName);
    Bytes reply = ReplyStart(query, question, 0);
    // Other types and classes get a NOERROR reply with no records.
    if (question.type != kTypeA || question.klass != kClassIn)
        return reply;  // the name exists, without records of that type
    const int count = PutAnswers(plan, reply);
    reply[6] = static_cast<uint8_t>((count >> 8) & 0xFF);
    reply[7] = static_cast<uint8_t>(count & 0xFF);
    return reply;
}

bool UnderDomain(const std::string& name, const std::vector<std::string>& domains) {
    // Only names strictly below a domain match, at a dot: "a.silent.test" is under "silent.test",
    // but "silent.test" and "xsilent.test" are not; domains are compared as given against the
    // lowered name.
    for (const std::string& domain : domains) {
        if (name.size() > domain.size() + 1 &&
            name.compare(name.size() - domain.size(), domain.size(), domain) == 0 &&
            name[name.size() - domain.size() - 1] == '.')
            return true;
    }
    return false;
}

// A rate limit of so many a second with a burst: whether a query that comes now may pass.
class TokenBucket {
public:
    TokenBucket(double perSecond, int burst)
        : m_perSecond(perSecond), m_burst(burst), m_tokens(burst), m_at(Clock::now()) {}

    // Tokens refill at perSecond per second of steady-clock time up to burst, starting full: with
    // 2 a second and a burst of 3, three queries at once pass, the fourth fails, and half a second
    // later one more passes.
    bool Take() {
        const Clock::time_point now = Clock::now();
        m_tokens = std::min<double>(
            m_burst, m_tokens + m_perSecond * std::chrono::duration<double>(now - m_at).count());
        m_at = now;
        if (m_tokens < 1)
            return false;
        m_tokens -= 1;
        return true;
    }

private:
    double m_perSecond;
    double m_burst;
    double m_tokens;
    Clock::time_point m_at;
};

}  // namespace

// Held by a shared pointer that the thread's lambda also keeps, so the state outlives the
// DnsDouble until the thread returns.
struct DnsDouble::Shared {
    plat::net::UdpSocket socket;
    Options options;
    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::atomic<int> dropped{0};
    std::atomic<int> refused{0};
    std::atomic<int> inSilentDomains{0};

    void Serve() {
        struct Due {
            Bytes reply;
            std::string address;
            uint16_t port = 0;
        };
        std::multimap<Clock::time_point, Due> due;
        std::vector<uint8_t> buffer(4096);
        TokenBucket rate(options.perSecond, options.burst);
        while (!stop.load()) {
            const Clock::time_point now = Clock::now();
            // Zero-delay replies also go through the queue and leave on the next turn of the loop;
            // equal due times leave in the order they were queued.
            while (!due.empty() && due.begin()->first <= now) {
                const Due& next = due.begin()->second;
                socket.SendTo(next.address, next.port, next.reply.data(),
                              static_cast<int>(next.reply.size()));
                due.erase(due.begin());
            }
            double waitMs = kSliceMs;
            if (!due.empty())
                waitMs = std::min(
                    waitMs,
                    std::chrono::duration<double, std::milli>(due.begin()->first - now).count());
            // The socket's wait is in scaled milliseconds.
            const double scaled = std::max(waitMs, 0.0) / plat::TimeScale();
            int received = 0;
            std::string from;
            uint16_t fromPort = 0;
            if (socket.ReceiveFromWithin(static_cast<plat::DWORD>(std::clamp(scaled, 1.0, 1e6)),
                                         buffer.data(), static_cast<int>(buffer.size()), &received,
                                         &from, &fromPort) != 0)
                continue;
            // Every datagram received counts here, even one that is then ignored or is not a
            // query.
            const int number = ++queries;
            if (options.silent || (options.silentAfter > 0 && number > options.silentAfter))
                continue;
            Question question;
            if (!ReadQuestion(buffer.data(), received, &question))
                continue;
            // Checks run in a fixed order, so a query in a silent domain still takes a rate token,
            // and a refused or dropped one is never checked against the domains.
            if (options.perSecond > 0 && !rate.Take()) {
                if (options.refusePastRate) {
                    ++refused;
                    const Bytes reply = ReplyStart(buffer.data(), question, kRefused);
                    socket.SendTo(from, fromPort, reply.data(), static_cast<int>(reply.size()));
                } else {
                    ++dropped;
                }
                continue;
            }
            // maxWaiting bounds the replies queued and not yet sent.
            if (options.maxWaiting > 0 && due.size() >= options.maxWaiting) {
                ++dropped;
                continue;
            }
            if (UnderDomain(question.name, options.silentDomains)) {
                ++inSilentDomains;
                continue;
            }
            const Plan plan = PlanFor(question.firstLabel);
            if (plan.kind == Plan::kNever)
                continue;
            // Both delays add up: a "late300" name with options.delayMs of 50 is answered 350 ms
            // after arrival.
            due.emplace(Clock::now() + std::chrono::milliseconds(plan.delayMs + options.delayMs),
                        Due{Answer(buffer.data(), question, plan), from, fromPort});
        }
    }
};

DnsDouble::DnsDouble() : DnsDouble(Options{}) {}

DnsDouble::DnsDouble(const Options& options) : m_shared(std::make_shared<Shared>()) {
    m_shared->options = options;
    // Port 0 in the options lets the socket pick a port, which LocalPort then reports.
    if (m_shared->socket.Open() != 0 || m_shared->socket.Bind(options.address, options.port) != 0)
        throw std::runtime_error("DNS double: cannot bind a UDP port of " + options.address);
    m_port = m_shared->socket.LocalPort();
    // The lambda holds its own copy of the shared pointer.
    m_thread = plat::ThreadHandle::Start([shared = m_shared] { shared->Serve(); });
    if (!m_thread)
        throw std::runtime_error("DNS double: cannot start its thread");
}

DnsDouble::~DnsDouble() {
    // The loop tests the flag once per turn, and a turn waits at most about kSliceMs of real time,
    // so the join below returns soon.
    m_shared->stop = true;
    m_thread.Wait(plat::kInfinite);
}

int DnsDouble::Queries() const {
    return m_shared->queries.load();
}

int DnsDouble::Dropped() const {
    return m_shared->dropped.load();
}

int DnsDouble::Refused() const {
    return m_shared->refused.load();
}

int DnsDouble::AskedInSilentDomains() const {
    return m_shared->inSilentDomains.load();
}

std::string DnsDouble::Servers() const {
    return m_shared->options.address + ":" + std::to_string(m_port);
}

// Binds only to learn a free port number; the socket object is destroyed on return and nothing
// here serves that port.
std::string DnsDouble::UnreachableServer() {
    plat::net::UdpSocket socket;
    if (socket.Open() != 0 || socket.Bind("127.0.0.1", 0) != 0)
        throw std::runtime_error("DNS double: cannot bind a UDP port of 127.0.0.1");
    return "127.0.0.1:" + std::to_string(socket.LocalPort());
}

std::string DnsDouble::Name(const std::string& pattern, int n) {
    return pattern + "-" + std::to_string(n) + ".dns.test";
}

std::string DnsDouble::AddressOf(int n) {
    return "127.1." + std::to_string((n >> 8) & 0xFF) + "." + std::to_string(n & 0xFF);
}

}  // namespace testsupport
