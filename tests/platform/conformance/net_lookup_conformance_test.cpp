// Host-name lookups of many names at once, against the tests' own DNS servers on the loopback
// address: c-ares on the BSD sockets here, on Winsock there.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_lookup.h"
#include "support/dns_double.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace net = plat::net;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testsupport::DnsDouble;

// A list's quiet time: it ends this long after its start or its last answer.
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

// The names of the list whose pattern is `good` and that did not get the address of their
// number (the n in their name).
std::vector<std::string> GoodNamesUnaddressed(const std::vector<net::NameLookup>& names,
                                              const std::string& good) {
    std::vector<std::string> missed;
    for (const net::NameLookup& name : names) {
        if (name.host.rfind(good + "-", 0) != 0)
            continue;
        const size_t dash = name.host.find('-');
        const int n = std::atoi(name.host.c_str() + dash + 1);
        if (!name.ended || name.address != DnsDouble::AddressOf(n))
            missed.push_back(name.host);
    }
    return missed;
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

class NetLookupConformance : public conformance::Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        UseServers(dns.Servers());
    }

    void UseServers(const std::string& servers) {
        plat::PlatformConfig config = plat::Config();
        config.dnsServers = servers;
        plat::SetConfig(config);
    }

    void UseHostsFile(const std::string& path) {
        plat::PlatformConfig config = plat::Config();
        config.hostsFile = path;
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
    // The names never answered held the list for its quiet time after the last answer (at
    // 200 ms), and no longer.
    EXPECT_GE(took, milliseconds(kDeadlineMs + 150));
    EXPECT_LT(took, milliseconds(kDeadlineMs + 2000));
}

// However many names are never answered (hundreds) and wherever they stand, every name the
// server answers gets its address: the window's slots go to whichever name waits,
// and a name that holds one too long gives it up. Lists whose every answer is late, or that
// pass through a forwarder with a limit of its own, are addressed whole while answers keep
// coming, within the batch's limit.
TEST_F(NetLookupConformance, EveryGoodNameIsAddressedWhereverTheNeverAnsweredOnesStand) {
    struct Case {
        const char* what;
        // The names of the list: more where datagrams are fast than where they are slow
        // (under Wine a datagram costs a millisecond of a busy machine's time: a list of
        // thousands then takes longer than a batch may last).
        int count;
        int slowCount;
        std::vector<bool> (*never)(int count);  // which names are never answered
        const char* good;                       // the pattern of the others
        size_t forwarderLimit;
    };
    const auto none = [](int count) { return std::vector<bool>(count, false); };
    const Case cases[] = {
        {"the first 200", 2000, 2000,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.begin(), never.begin() + 200, true);
             return never;
         },
         "now", 0},
        {"the last 200", 2000, 2000,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.end() - 200, never.end(), true);
             return never;
         },
         "now", 0},
        {"the first quarter", 4000, 2000,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.begin(), never.begin() + count / 4, true);
             return never;
         },
         "now", 0},
        {"every 5th", 1100, 1100,
         [](int count) {
             std::vector<bool> never(count, false);
             for (int i = 0; i < count; i += 5)
                 never[i] = true;
             return never;
         },
         "now", 0},
        {"200 anywhere", 8000, 2500,
         [](int count) {
             std::vector<bool> never(count, false);
             std::mt19937 random(20261215);
             for (int placed = 0; placed < 200;) {
                 const size_t at = random() % static_cast<unsigned>(count);
                 placed += never[at] ? 0 : 1;
                 never[at] = true;
             }
             return never;
         },
         "now", 0},
        {"none, each answered after 500 ms", 600, 600, none, "late500", 0},
        {"none, behind a forwarder that drops past 150 waiting", 2000, 2000, none, "late50", 150},
    };
    for (const Case& c : cases) {
        const int count = SlowDatagrams() ? c.slowCount : c.count;
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(count));
        DnsDouble::Options options;
        options.maxWaiting = c.forwarderLimit;
        DnsDouble server(options);
        UseServers(server.Servers());
        const std::vector<bool> never = c.never(count);
        std::vector<net::NameLookup> names;
        for (int i = 0; i < count; ++i)
            names.push_back(Lookup(DnsDouble::Name(never[i] ? "never" : c.good, i)));
        const Clock::duration took = Took(names);

        EXPECT_EQ(GoodNamesUnaddressed(names, c.good), std::vector<std::string>());
        for (int i = 0; i < count; ++i) {
            if (never[i]) {
                EXPECT_FALSE(names[i].ended) << names[i].host;
            }
        }
        EXPECT_EQ(server.Dropped(), 0);
        EXPECT_LT(took, milliseconds(net::kLookupLimitMs + 500));
    }
}

// A list of names never answered ends at its quiet time; the next list, good names, is
// answered at once, and none of the first list's queries reaches it. The first list's queries
// were sent to the server within the window, and again, but a bounded number of times.
TEST_F(NetLookupConformance, NamesNeverAnsweredEndAtTheDeadlineAndTheNextListIsAnsweredAtOnce) {
    std::vector<net::NameLookup> never = Names("never", 1000);
    const Clock::duration took = Took(never);
    EXPECT_GE(took, milliseconds(kDeadlineMs - 50));
    EXPECT_LT(took, milliseconds(kDeadlineMs + 1500));
    for (const net::NameLookup& name : never) {
        EXPECT_FALSE(name.ended);
        EXPECT_EQ(name.address, "");
    }
    EXPECT_LE(dns.Queries(), 1000 * net::kLookupTries);

    std::vector<net::NameLookup> good = Names("now", 30);
    const Clock::duration second = Took(good);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(good[i].address, DnsDouble::AddressOf(i));
    EXPECT_LT(second, milliseconds(500));
}

// An answer that needs more than a datagram costs only its own name: a truncated one (TC)
// gives the addresses it holds and is not asked again over TCP, which the server refuses;
// answers past 512 bytes without TC give nothing. Wherever such a name stands, the others
// are addressed.
TEST_F(NetLookupConformance, AnAnswerTooBigForADatagramCostsOnlyItsOwnName) {
    const struct {
        const char* pattern;
        bool addressed;
    } kinds[] = {{"tc", true}, {"big", false}, {"chain", false}};
    for (const auto& kind : kinds) {
        for (const int at : {0, 15, 29}) {
            SCOPED_TRACE(std::string(kind.pattern) + " at " + std::to_string(at));
            std::vector<net::NameLookup> names = Names("now", 30, 100);
            names[at].host = DnsDouble::Name(kind.pattern, 7);
            const Clock::duration took = Took(names);
            for (int i = 0; i < 30; ++i) {
                if (i == at)
                    continue;
                EXPECT_EQ(names[i].address, DnsDouble::AddressOf(100 + i)) << names[i].host;
            }
            EXPECT_TRUE(names[at].ended);
            EXPECT_EQ(names[at].address, kind.addressed ? DnsDouble::AddressOf(7) : "");
            EXPECT_LT(took, milliseconds(500));
        }
    }
}

// Servers listed ahead of the working one that never answer, or that nothing listens on, cost
// a list nothing, nor a single name looked up once more before a connect.
TEST_F(NetLookupConformance, SilentOrUnreachableServersAheadOfTheWorkingOneCostNothing) {
    DnsDouble::Options silent;
    silent.silent = true;
    const std::vector<std::shared_ptr<DnsDouble>> silentOnes = {
        std::make_shared<DnsDouble>(silent), std::make_shared<DnsDouble>(silent),
        std::make_shared<DnsDouble>(silent), std::make_shared<DnsDouble>(silent)};
    const auto joined = [&](int silentCount, int unreachableCount) {
        std::string servers;
        for (int i = 0; i < silentCount; ++i)
            servers += silentOnes[i]->Servers() + ",";
        for (int i = 0; i < unreachableCount; ++i)
            servers += DnsDouble::UnreachableServer() + ",";
        return servers + dns.Servers();
    };
    const struct {
        const char* what;
        int silent;
        int unreachable;
    } cases[] = {{"4 silent", 4, 0}, {"4 unreachable", 0, 4}, {"2 and 2", 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseServers(joined(c.silent, c.unreachable));
        std::vector<net::NameLookup> list = Names("now", 30);
        const Clock::duration took = Took(list);
        EXPECT_EQ(GoodNamesUnaddressed(list, "now"), std::vector<std::string>());
        EXPECT_LT(took, milliseconds(SlowDatagrams() ? 800 : 400));

        std::vector<net::NameLookup> one = Names("now", 1, 40);
        Took(one, {}, 3000);
        EXPECT_EQ(one[0].address, DnsDouble::AddressOf(40));
    }
}

// The hosts file is read once for the list, whatever its size: a name it lists takes its
// address there, ahead of the DNS and in any case; a line of an IPv6 address answers nothing
// here. A stop is seen at once while such a list runs.
TEST_F(NetLookupConformance, AHostsFileOfAnySizeAnswersAheadOfTheDns) {
    const std::string path = File("hosts");
    {
        std::ofstream hosts(path, std::ios::binary);
        hosts << "# blocked\n127.0.0.1\tlocalhost\n";
        for (int i = 0; i < 200000; ++i)
            hosts << "0.0.0.0 ads-" << i << ".blocked.test\n";
        hosts << "127.2.0.1  only-in-hosts.test  alias.test # the test's own\n"
              << "127.2.0.2 NOW-5.dns.test\n"
              << "::1 now-6.dns.test\n"
              << "127.2.0.3 now-5.dns.test\n";
    }
    UseHostsFile(path);
    std::vector<net::NameLookup> names = Names("now", 30);
    names.push_back(Lookup("only-in-hosts.test"));
    names.push_back(Lookup("ALIAS.test"));
    names.push_back(Lookup("ads-199999.blocked.test"));
    // A sanitizer build reads the file several times slower: its list gets more time (a
    // list that runs out of time while reading gets nothing of it), the bound below stays.
    const Clock::duration took = Took(names, {}, SlowDatagrams() ? 3000 : kDeadlineMs);
    for (int i = 0; i < 30; ++i) {
        if (i != 5) {
            EXPECT_EQ(names[i].address, DnsDouble::AddressOf(i)) << names[i].host;
        }
    }
    EXPECT_EQ(names[5].address, "127.2.0.2");
    EXPECT_EQ(names[30].address, "127.2.0.1");
    EXPECT_EQ(names[31].address, "127.2.0.1");
    EXPECT_EQ(names[32].address, "0.0.0.0");
    EXPECT_LT(took, milliseconds(SlowDatagrams() ? 2000 : 500));

    // A stop 100 ms into a list of names never answered.
    std::vector<net::NameLookup> never = Names("never", 1000);
    net::LookupStop stop;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    stop.flag = [flag] { return flag->load(); };
    bool finished = true;
    Clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stoppedAt = Clock::now();
        *flag = true;
    });
    Took(never, stop, 600000, &finished);
    const Clock::time_point returned = Clock::now();
    stopper.join();
    EXPECT_FALSE(finished);
    EXPECT_LT(returned - stoppedAt, milliseconds(300));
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
        std::this_thread::sleep_for(milliseconds(200));
        const Clock::time_point stoppedAt = Clock::now();
        if (byEvent)
            stop.event.Set();
        else
            *flag = true;
        lookups.join();
        EXPECT_FALSE(finished);
        EXPECT_LT(Clock::now() - stoppedAt, milliseconds(500));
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

// A resolver that cannot start (here: servers it cannot read) ends every name without an
// address at once, and says why; the next list with a good setting is looked up as always.
TEST_F(NetLookupConformance, AResolverThatCannotStartEndsTheNamesAndSaysWhy) {
    UseServers("not a server list");
    std::vector<net::NameLookup> names = Names("now", 3);
    names.push_back(Lookup("10.0.0.1"));
    const Clock::duration took = Took(names);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(names[i].ended);
        EXPECT_EQ(names[i].address, "");
        EXPECT_NE(names[i].error, "");
    }
    EXPECT_EQ(names[3].address, "10.0.0.1");
    EXPECT_EQ(names[3].error, "");
    EXPECT_LT(took, milliseconds(200));

    UseServers(dns.Servers());
    std::vector<net::NameLookup> again = Names("now", 3);
    Took(again);
    EXPECT_EQ(GoodNamesUnaddressed(again, "now"), std::vector<std::string>());
    EXPECT_EQ(again[0].error, "");
}

#ifdef _WIN32
// Without a setting of the tests, the hosts file is the system's own, where its resolver
// reads it (the TCP/IP stack's database folder).
TEST_F(NetLookupConformance, TheHostsFileIsTheSystems) {
    const char* const windows = std::getenv("SystemRoot");
    ASSERT_NE(windows, nullptr);
    const std::string path = std::string(windows) + "\\system32\\drivers\\etc\\hosts";
    const std::string saved = testsupport::FileContents(path);
    {
        std::ofstream hosts(path, std::ios::binary | std::ios::app);
        hosts << "\n127.2.0.9 in-the-systems-hosts.test\n";
    }
    std::vector<net::NameLookup> names = {Lookup("in-the-systems-hosts.test")};
    Took(names);
    {
        std::ofstream hosts(path, std::ios::binary | std::ios::trunc);
        hosts << saved;
    }
    EXPECT_EQ(names[0].address, "127.2.0.9");
}
#endif

}  // namespace
