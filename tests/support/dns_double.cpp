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

constexpr int kHeaderBytes = 12;
constexpr uint16_t kTypeA = 1;
constexpr uint16_t kClassIn = 1;
constexpr uint8_t kNoSuchName = 3;
// A wait for queries lasts at most this (real time), so a stop is seen soon.
constexpr double kSliceMs = 5;

// What the first label asks for.
struct Plan {
    bool answer = false;   // false: never
    bool address = false;  // false: no such name
    int delayMs = 0;
    int number = 0;
};

// "<prefix><digits>-<digits>": the two numbers; false when the label is not of that form.
bool Numbers(const std::string& label, const std::string& prefix, int* first, int* second) {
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
    if ((!a.empty() && !digits(a)) || !digits(b) || b.size() > 6)
        return false;
    *first = a.empty() ? 0 : std::atoi(a.c_str());
    *second = std::atoi(b.c_str());
    return true;
}

Plan PlanFor(const std::string& firstLabel) {
    Plan plan;
    plan.answer = true;
    int ms = 0;
    int n = 0;
    if (Numbers(firstLabel, "now", &ms, &n) && ms == 0) {
        plan.address = true;
        plan.number = n;
    } else if (Numbers(firstLabel, "late", &ms, &n)) {
        plan.address = true;
        plan.delayMs = ms;
        plan.number = n;
    } else if (Numbers(firstLabel, "never", &ms, &n) && ms == 0) {
        plan.answer = false;
    }
    return plan;
}

// The answer to a query, or empty for one to drop (not a query, no question).
Bytes Answer(const uint8_t* query, int size, Plan* plan) {
    if (size < kHeaderBytes || (query[2] & 0x80) != 0)
        return {};
    const int questions = (query[4] << 8) | query[5];
    if (questions < 1)
        return {};
    // The question's name, its first label, its type and class.
    int at = kHeaderBytes;
    std::string first;
    bool firstTaken = false;
    while (at < size && query[at] != 0) {
        const int length = query[at];
        if ((length & 0xC0) != 0 || at + 1 + length > size)
            return {};
        if (!firstTaken) {
            first.assign(reinterpret_cast<const char*>(query) + at + 1, length);
            firstTaken = true;
        }
        at += 1 + length;
    }
    if (at + 5 > size)
        return {};
    at += 1;
    const uint16_t type = static_cast<uint16_t>((query[at] << 8) | query[at + 1]);
    const uint16_t klass = static_cast<uint16_t>((query[at + 2] << 8) | query[at + 3]);
    const int questionEnd = at + 4;

    for (char& c : first)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    *plan = PlanFor(first);
    Bytes reply(query, query + questionEnd);
    reply[2] = static_cast<uint8_t>(0x80 | (query[2] & 0x79));  // an answer; opcode and RD kept
    reply[3] = 0x80;                                            // recursion available
    reply[5] = 1;
    for (int i = 6; i < kHeaderBytes; ++i)
        reply[i] = 0;
    if (!plan->address) {
        reply[3] |= kNoSuchName;
        return reply;
    }
    if (type != kTypeA || klass != kClassIn)
        return reply;  // the name exists, without records of that type
    reply[7] = 1;
    const int n = plan->number;
    const uint8_t record[] = {0xC0,
                              0x0C,  // the question's name
                              0,
                              kTypeA,
                              0,
                              kClassIn,  // type and class
                              0,
                              0,
                              0,
                              60,  // time to live
                              0,
                              4,  // address length
                              127,
                              1,
                              static_cast<uint8_t>((n >> 8) & 0xFF),
                              static_cast<uint8_t>(n & 0xFF)};
    reply.insert(reply.end(), std::begin(record), std::end(record));
    return reply;
}

}  // namespace

struct DnsDouble::Shared {
    plat::net::UdpSocket socket;
    std::atomic<bool> stop{false};

    void Serve(std::atomic<int>& queries) {
        struct Due {
            Bytes reply;
            std::string address;
            uint16_t port = 0;
        };
        std::multimap<Clock::time_point, Due> due;
        std::vector<uint8_t> buffer(4096);
        while (!stop.load()) {
            const Clock::time_point now = Clock::now();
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
            ++queries;
            Plan plan;
            Bytes reply = Answer(buffer.data(), received, &plan);
            if (reply.empty() || !plan.answer)
                continue;
            due.emplace(Clock::now() + std::chrono::milliseconds(plan.delayMs),
                        Due{std::move(reply), from, fromPort});
        }
    }
};

DnsDouble::DnsDouble()
    : m_shared(std::make_shared<Shared>()), m_queries(std::make_shared<std::atomic<int>>(0)) {
    if (m_shared->socket.Open() != 0 || m_shared->socket.Bind("127.0.0.1", 0) != 0)
        throw std::runtime_error("DNS double: cannot bind a UDP port of 127.0.0.1");
    m_port = m_shared->socket.LocalPort();
    m_thread = plat::ThreadHandle::Start(
        [shared = m_shared, queries = m_queries] { shared->Serve(*queries); });
    if (!m_thread)
        throw std::runtime_error("DNS double: cannot start its thread");
}

DnsDouble::~DnsDouble() {
    m_shared->stop = true;
    m_thread.Wait(plat::kInfinite);
}

std::string DnsDouble::Servers() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string DnsDouble::Name(const std::string& pattern, int n) {
    return pattern + "-" + std::to_string(n) + ".dns.test";
}

std::string DnsDouble::AddressOf(int n) {
    return "127.1." + std::to_string((n >> 8) & 0xFF) + "." + std::to_string(n & 0xFF);
}

}  // namespace testsupport
