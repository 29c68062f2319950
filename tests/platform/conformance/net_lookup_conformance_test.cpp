// Host-name lookups of many names at once, against the tests' own DNS server on the loopback
// address: c-ares on the BSD sockets here, on Winsock there.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_lookup.h"
#include "support/dns_double.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace net = plat::net;
using Clock = std::chrono::steady_clock;
using testsupport::DnsDouble;

// A list's one deadline.
constexpr plat::DWORD kDeadlineMs = 1000;

net::NameLookup Lookup(const std::string& host) {
    net::NameLookup lookup;
    lookup.host = host;
    return lookup;
}

std::vector<net::NameLookup> Names(const std::string& pattern, int count, int first = 0) {
    std::vector<net::NameLookup> names(count);
    for (int i = 0; i < count; ++i)
        names[i].host = DnsDouble::Name(pattern, first + i);
    return names;
}

Clock::duration Took(std::vector<net::NameLookup>& names, const net::LookupStop& stop = {},
                     plat::DWORD ms = kDeadlineMs, bool* finished = nullptr) {
    const Clock::time_point start = Clock::now();
    const bool ended = net::LookUpIPv4(names, ms, stop);
    if (finished)
        *finished = ended;
    return Clock::now() - start;
}

class NetLookupConformance : public conformance::Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        plat::PlatformConfig config = plat::Config();
        config.dnsServers = dns.Servers();
        plat::SetConfig(config);
    }

    DnsDouble dns;
};

// Names the server never answers, names it refuses and late ones change nothing for the others,
// wherever they stand in the list; an address and the hosts file need no server.
TEST_F(NetLookupConformance, EveryAnsweredNameGetsItsAddressWhateverTheOthers) {
    const char* const patterns[] = {"never", "now", "nx", "late200"};
    std::vector<net::NameLookup> names;
    for (int i = 0; i < 40; ++i)
        names.push_back(Lookup(DnsDouble::Name(patterns[i % 4], i)));
    names.push_back(Lookup("10.1.2.3"));
    names.push_back(Lookup("localhost"));
    const Clock::duration took = Took(names);

    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(names[i].host);
        const std::string pattern = patterns[i % 4];
        EXPECT_EQ(names[i].ended, pattern != "never");
        const bool found = pattern == "now" || pattern == "late200";
        EXPECT_EQ(names[i].address, found ? DnsDouble::AddressOf(i) : "");
    }
    EXPECT_TRUE(names[40].ended);
    EXPECT_EQ(names[40].address, "10.1.2.3");
    EXPECT_TRUE(names[41].ended);
    EXPECT_EQ(names[41].address, "127.0.0.1");
    // The names never answered held the list until its deadline, and no longer.
    EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs + 2000));
}

// Whether every datagram costs the test's server and the resolver a fraction of a millisecond
// of a busy machine's time: under Wine, or in a sanitizer build.
bool SlowDatagrams() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return conformance::UnderWine();
#endif
}

// A thousand names each answered half a second late: all in flight together, all addressed
// within the list's one second. (Where datagrams are slow, the thousand queries, their second
// sends and the answers take a busy machine about a second, so the list gets three. A bounded
// set of lookups one after another would still need half a second per name and set.)
TEST_F(NetLookupConformance, AThousandLateNamesAreAllAddressedWithinTheDeadline) {
    const plat::DWORD deadline = SlowDatagrams() ? 3 * kDeadlineMs : kDeadlineMs;
    std::vector<net::NameLookup> names = Names("late500", 1000);
    const Clock::duration took = Took(names, {}, deadline);
    int addressed = 0;
    for (int i = 0; i < 1000; ++i)
        addressed += names[i].address == DnsDouble::AddressOf(i) ? 1 : 0;
    EXPECT_EQ(addressed, 1000);
    EXPECT_LT(took, std::chrono::milliseconds(deadline));
}

// A thousand names never answered end together at the deadline; the next list, good names,
// is answered at once, and none of the first list's queries reaches it.
TEST_F(NetLookupConformance, NamesNeverAnsweredEndAtTheDeadlineAndTheNextListIsAnsweredAtOnce) {
    std::vector<net::NameLookup> never = Names("never", 1000);
    const Clock::duration took = Took(never);
    EXPECT_GE(took, std::chrono::milliseconds(kDeadlineMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(kDeadlineMs + 2000));
    for (const net::NameLookup& name : never) {
        EXPECT_FALSE(name.ended);
        EXPECT_EQ(name.address, "");
    }

    std::vector<net::NameLookup> good = Names("now", 30);
    const Clock::duration second = Took(good);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(good[i].address, DnsDouble::AddressOf(i));
    EXPECT_LT(second, std::chrono::milliseconds(500));
}

// An answer that comes after its list ended reaches no later list, not even one that asks the
// same name: here the first list's answer comes half-way through the second, whose own answer
// comes after its deadline.
TEST_F(NetLookupConformance, ALateAnswerReachesNoLaterList) {
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        std::vector<net::NameLookup> names = Names("late1500", 20);
        Took(names);
        for (const net::NameLookup& name : names) {
            EXPECT_FALSE(name.ended);
            EXPECT_EQ(name.address, "");
        }
    }
}

// The stop event or flag ends the lookups at once, whatever the deadline.
TEST_F(NetLookupConformance, AStopEndsTheLookupsAtOnce) {
    for (const bool byEvent : {true, false}) {
        SCOPED_TRACE(byEvent ? "event" : "flag");
        net::LookupStop stop;
        auto flag = std::make_shared<std::atomic<bool>>(false);
        if (byEvent)
            stop.event = plat::EventHandle::Create(true, false);
        else
            stop.flag = [flag] { return flag->load(); };
        std::vector<net::NameLookup> names = Names("never", 100);
        bool finished = true;
        Clock::duration took{};
        std::thread lookups([&] { took = Took(names, stop, 600000, &finished); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Clock::time_point stoppedAt = Clock::now();
        if (byEvent)
            stop.event.Set();
        else
            *flag = true;
        lookups.join();
        EXPECT_FALSE(finished);
        EXPECT_LT(Clock::now() - stoppedAt, std::chrono::milliseconds(500));
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_FALSE(names[0].ended);
    }
    // A stop already given ends a list before it starts.
    net::LookupStop given;
    given.flag = [] { return true; };
    std::vector<net::NameLookup> names = Names("now", 3);
    bool finished = true;
    Took(names, given, kDeadlineMs, &finished);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(names[0].ended);
}

}  // namespace
