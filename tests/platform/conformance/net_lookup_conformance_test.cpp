// Host-name lookups of many names at once, against the tests' own DNS servers on the loopback
// address: c-ares on the BSD sockets here, on Winsock there.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/fs.h"
#include "platform/net_lookup.h"
#include "support/dns_double.h"
#include "support/environment.h"
#include "support/sanitizer_build.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace net = plat::net;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using testsupport::DnsDouble;

// A list's quiet time: it ends this long after the first query sent since its last answer
// went unanswered (the controller's).
constexpr plat::DWORD kDeadlineMs = 1000;
// How long past a list's own end (its deadline, or a stop) it may take to return on a machine
// as busy as CI's: two cores, another test beside it, under a sanitizer or Wine.
constexpr milliseconds kBusyMachine{1500};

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
#if defined(BRIMLA_ASAN_BUILD) || defined(BRIMLA_TSAN_BUILD)
    return true;
#else
    return conformance::UnderWine();
#endif
}

// A list's deadline: the controller's here; under Wine two minutes of real time (a list's
// time is a network limit: scaled, with a floor), for lists that end when all their names have.
plat::DWORD PatientMs() {
    if (!conformance::UnderWine())
        return kDeadlineMs;
    return static_cast<plat::DWORD>(120000 / plat::TimeScale());
}

// Looks the names up until every name of the pattern `good` has its address. Here the list has
// the controller's deadline and ends by itself. Under Wine a busy machine may take seconds for
// a datagram on the loopback address: the list may then take as long as it needs, and the test
// stops it once those names are addressed (the stop is asked on the list's own thread), so that
// what is checked is what the list did, not how fast (its speed is the benchmark's).
Clock::duration TookUntilAddressed(std::vector<net::NameLookup>& names, const std::string& good) {
    if (!conformance::UnderWine())
        return Took(names);
    net::LookupStop done;
    done.flag = [&names, good] { return GoodNamesUnaddressed(names, good).empty(); };
    return Took(names, done, PatientMs());
}

// A list's length by where it runs: its full size here, shorter where each datagram costs more
// (a sanitizer build), and under Wine a window's worth of names and a little more, as long as
// its behaviour needs (there the length of a list only measures the machine).
int Sized(int count, int slowCount, int wineCount) {
    if (conformance::UnderWine())
        return wineCount;
    return SlowDatagrams() ? slowCount : count;
}

// c-ares's own variables for the search domains and options, set for the span of a test.
class SearchSetting {
public:
    SearchSetting(const std::string& domains, const std::string& options) {
        testsupport::SetEnvironment("LOCALDOMAIN", domains);
        testsupport::SetEnvironment("RES_OPTIONS", options);
    }
    ~SearchSetting() {
        testsupport::SetEnvironment("LOCALDOMAIN", "");
        testsupport::SetEnvironment("RES_OPTIONS", "");
    }
    SearchSetting(const SearchSetting&) = delete;
    SearchSetting& operator=(const SearchSetting&) = delete;
};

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
    // 200 ms), not up to its hard end (unless a busy machine held the answers under Wine for
    // seconds: the measured answer time, and the quiet time with it, then grows).
    EXPECT_GE(took, milliseconds(kDeadlineMs + 150));
    if (!conformance::UnderWine()) {
        EXPECT_LT(took, milliseconds(net::kLookupLimitMs));
    }
}

// However many names are never answered (hundreds) and wherever they stand, every name the
// server answers gets its address: the window's places go to whichever name waits, a query
// not answered in time leaves it, and names never answered among answered ones do not shrink
// it. Lists whose every answer is late, or that pass through a forwarder with a limit of its
// own, are addressed whole while answers keep coming, within the batch's limit.
TEST_F(NetLookupConformance, EveryGoodNameIsAddressedWhereverTheNeverAnsweredOnesStand) {
    struct Case {
        const char* what;
        // The names of the list (Sized): under Wine a datagram costs a millisecond of a busy
        // machine's time, and a list of thousands would only measure the machine.
        int count;
        int slowCount;
        int wineCount;
        std::vector<bool> (*never)(int count);  // which names are never answered
        const char* good;                       // the pattern of the others
        size_t forwarderLimit;
    };
    const auto none = [](int count) { return std::vector<bool>(count, false); };
    const Case cases[] = {
        {"the first 200", 2000, 2000, 250,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.begin(), never.begin() + 200, true);
             return never;
         },
         "now", 0},
        {"the last 200", 2000, 2000, 250,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.end() - 200, never.end(), true);
             return never;
         },
         "now", 0},
        {"the first quarter", 4000, 2000, 160,
         [](int count) {
             std::vector<bool> never(count, false);
             std::fill(never.begin(), never.begin() + count / 4, true);
             return never;
         },
         "now", 0},
        {"every 5th", 1100, 1100, 150,
         [](int count) {
             std::vector<bool> never(count, false);
             for (int i = 0; i < count; i += 5)
                 never[i] = true;
             return never;
         },
         "now", 0},
        {"200 anywhere", 8000, 2500, 250,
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
        {"none, each answered after 500 ms", 600, 600, 150, none, "late500", 0},
        {"none, behind a forwarder that drops past 150 waiting", 2000, 2000, 200, none, "late50",
         150},
    };
    for (const Case& c : cases) {
        const int count = Sized(c.count, c.slowCount, c.wineCount);
        SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(count));
        DnsDouble::Options options;
        options.maxWaiting = c.forwarderLimit;
        DnsDouble server(options);
        UseServers(server.Servers());
        const std::vector<bool> never = c.never(count);
        std::vector<net::NameLookup> names;
        for (int i = 0; i < count; ++i)
            names.push_back(Lookup(DnsDouble::Name(never[i] ? "never" : c.good, i)));
        const Clock::duration took = TookUntilAddressed(names, c.good);

        EXPECT_EQ(GoodNamesUnaddressed(names, c.good), std::vector<std::string>());
        for (int i = 0; i < count; ++i) {
            if (never[i]) {
                EXPECT_FALSE(names[i].ended) << names[i].host;
            }
        }
        EXPECT_EQ(server.Dropped(), 0);
        // Whatever is still unanswered, the list ends at its hard end.
        if (!conformance::UnderWine()) {
            EXPECT_LT(took, milliseconds(net::kLookupLimitMs) + kBusyMachine);
        }
    }
}

// A list of names never answered ends when its first answer is overdue, well before its hard
// end, and puts no more on the silent resolver than its first window each wait; the next list,
// good names, is answered at once: each name asked once, none of the first list's queries
// reaching it.
TEST_F(NetLookupConformance, NamesNeverAnsweredEndAtTheDeadlineAndTheNextListIsAnsweredAtOnce) {
    std::vector<net::NameLookup> never = Names("never", 1000);
    const Clock::duration took = Took(never);
    EXPECT_GE(took, milliseconds(net::kLookupFirstAnswerMs - 50));
    EXPECT_LT(took, milliseconds(net::kLookupLimitMs));
    for (const net::NameLookup& name : never) {
        EXPECT_FALSE(name.ended);
        EXPECT_EQ(name.address, "");
    }
    const int waits =
        (net::kLookupFirstAnswerMs + net::kLookupFirstWaitMs - 1) / net::kLookupFirstWaitMs;
    EXPECT_LE(dns.Queries(), static_cast<int>(net::kLookupWindowFirst) * waits);

    // (A server of its own: the first list's last queries may still be on their way to the
    // first one.)
    DnsDouble next;
    UseServers(next.Servers());
    std::vector<net::NameLookup> good = Names("now", 30);
    Took(good, {}, PatientMs());
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(good[i].address, DnsDouble::AddressOf(i));
    // Under Wine a busy machine may hold an answer past its wait: its name is then asked again.
    if (!conformance::UnderWine()) {
        EXPECT_EQ(next.Queries(), 30);
    }
}

// An answer that needs more than a datagram costs only its own name: a truncated one (TC)
// gives the addresses it holds and is not asked again over TCP, which the server refuses;
// answers past 512 bytes without TC give nothing. Wherever such a name stands, the others
// are addressed, every name ends (the list does not wait for its deadline) and each is asked
// once.
TEST_F(NetLookupConformance, AnAnswerTooBigForADatagramCostsOnlyItsOwnName) {
    const struct {
        const char* pattern;
        bool addressed;
    } kinds[] = {{"tc", true}, {"big", false}, {"chain", false}};
    for (const auto& kind : kinds) {
        for (const int at : {0, 15, 29}) {
            SCOPED_TRACE(std::string(kind.pattern) + " at " + std::to_string(at));
            DnsDouble server;
            UseServers(server.Servers());
            std::vector<net::NameLookup> names = Names("now", 30, 100);
            names[at].host = DnsDouble::Name(kind.pattern, 7);
            Took(names, {}, PatientMs());
            for (int i = 0; i < 30; ++i) {
                if (i == at)
                    continue;
                EXPECT_EQ(names[i].address, DnsDouble::AddressOf(100 + i)) << names[i].host;
            }
            EXPECT_TRUE(names[at].ended);
            EXPECT_EQ(names[at].address, kind.addressed ? DnsDouble::AddressOf(7) : "");
            if (!conformance::UnderWine()) {
                EXPECT_EQ(server.Queries(), 30);
            }
        }
    }
}

// Servers listed ahead of the working one that never answer, or that nothing listens on, cost
// a list nothing, nor a single name looked up once more before a connect: no name waits for
// them to be taken as lost, each is asked of the working one once.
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
        const int before = dns.Queries();
        std::vector<net::NameLookup> list = Names("now", 30);
        TookUntilAddressed(list, "now");
        EXPECT_EQ(GoodNamesUnaddressed(list, "now"), std::vector<std::string>());

        std::vector<net::NameLookup> one = Names("now", 1, 40);
        TookUntilAddressed(one, "now");
        EXPECT_EQ(one[0].address, DnsDouble::AddressOf(40));
        // Under Wine a busy machine may hold an answer past its wait: the name is then asked
        // again, of the working server.
        if (!conformance::UnderWine()) {
            EXPECT_EQ(dns.Queries() - before, 31);
        }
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
    // list that runs out of time while reading gets nothing of it).
    Took(names, {}, SlowDatagrams() ? 3000 : kDeadlineMs);
    for (int i = 0; i < 30; ++i) {
        if (i != 5) {
            EXPECT_EQ(names[i].address, DnsDouble::AddressOf(i)) << names[i].host;
        }
    }
    EXPECT_EQ(names[5].address, "127.2.0.2");
    EXPECT_EQ(names[30].address, "127.2.0.1");
    EXPECT_EQ(names[31].address, "127.2.0.1");
    EXPECT_EQ(names[32].address, "0.0.0.0");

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
    EXPECT_LT(returned - stoppedAt, kBusyMachine);
}

// Resolvers as real ones behave: a home router's forwarder with a limit of its own and a slow
// upstream, a first server that goes silent, rate limits that drop or refuse, answers that all
// take longer than a second, search domains that never answer. Each list is paced to what the
// resolver takes (nothing dropped by the forwarder, about two queries a name at most against a
// limiter, no search domain asked for a name its server knows), and every name that a
// one-by-one lookup on that resolver would get is addressed.
TEST_F(NetLookupConformance, ListsPaceThemselvesToTheResolver) {
    struct Case {
        const char* what;
        std::function<void(DnsDouble::Options&)> resolver;
        int count;  // names of the list (Sized)
        int slowCount;
        int wineCount;
        bool secondServer = false;  // a working server after the resolver
        // The queries the resolver may see, in tenths of a query a name (0: no bound).
        int tenthsPerName = 0;
        const char* searchDomains = "";
        const char* options = "";
    };
    const Case cases[] = {
        {"a forwarder of 150 waiting, its upstream answering in 300 ms",
         [](DnsDouble::Options& o) {
             o.maxWaiting = 150;
             o.delayMs = 300;
         },
         600, 600, 200},
        {"a forwarder of 150 waiting, its upstream answering in 600 ms",
         [](DnsDouble::Options& o) {
             o.maxWaiting = 150;
             o.delayMs = 600;
         },
         400, 400, 150},
        {"a first server silent after 100 queries, then a working one",
         [](DnsDouble::Options& o) { o.silentAfter = 100; }, 1000, 1000, 150, true},
        {"dropping past 20 a second (a burst of 20)",
         [](DnsDouble::Options& o) {
             o.perSecond = 20;
             o.burst = 20;
         },
         60, 60, 60, false, 30},
        {"refusing past 100 a second (a burst of 50)",
         [](DnsDouble::Options& o) {
             o.perSecond = 100;
             o.burst = 50;
             o.refusePastRate = true;
         },
         150, 150, 150, false, 30},
        {"every answer after 1.1 s", [](DnsDouble::Options& o) { o.delayMs = 1100; }, 60, 60, 60},
        {"ndots:3, search domains that never answer",
         [](DnsDouble::Options& o) {
             o.silentDomains = {"a.test", "b.test"};
         },
         1000, 1000, 100, false, 0, "a.test b.test", "ndots:3"},
    };
    for (const Case& c : cases) {
        const int count = Sized(c.count, c.slowCount, c.wineCount);
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count) + " names");
        DnsDouble::Options options;
        c.resolver(options);
        DnsDouble resolver(options);
        DnsDouble second;
        UseServers(resolver.Servers() + (c.secondServer ? "," + second.Servers() : ""));
        const SearchSetting search(c.searchDomains, c.options);
        std::vector<net::NameLookup> names = Names("now", count);
        TookUntilAddressed(names, "now");
        EXPECT_EQ(GoodNamesUnaddressed(names, "now"), std::vector<std::string>());
        EXPECT_EQ(resolver.AskedInSilentDomains(), 0);
        if (c.tenthsPerName > 0) {
            EXPECT_LE(resolver.Queries() * 10, count * c.tenthsPerName)
                << resolver.Dropped() << " dropped, " << resolver.Refused() << " refused";
        } else {
            // Without a rate limit of its own, the resolver drops nothing: the list kept below
            // the forwarder's limit.
            EXPECT_LE(resolver.Dropped() * 100, count);  // 1 % at most
        }
    }
}

// A hosts file that is not a regular file names nothing, and is passed over at once: the list
// is looked up on the DNS as if there were none (a FIFO without a writer would hold an open
// that waits for one forever).
TEST_F(NetLookupConformance, AHostsFileThatIsNotARegularFileNamesNothing) {
    std::vector<std::pair<std::string, std::string>> cases = {{"a folder", File("hosts-folder")}};
    ASSERT_EQ(plat::fs::CreateDir(plat::fs::Path::FromNative(cases[0].second)), 0u);
#ifdef _WIN32
    cases.push_back({"the NUL device", "\\\\.\\NUL"});
#else
    cases.push_back({"a character device", "/dev/zero"});
    cases.push_back({"a FIFO without a writer", File("hosts-fifo")});
    ASSERT_EQ(mkfifo(cases.back().second.c_str(), 0600), 0);
#endif
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        UseHostsFile(path);
        std::vector<net::NameLookup> names = Names("now", 30);
        names.push_back(Lookup("localhost"));
        // A lookup that hangs in the open would hold the test: it runs beside it, and a writer
        // that comes after the list's hard end lets it go.
        std::atomic<bool> done{false};
        std::thread lookups([&] {
            TookUntilAddressed(names, "now");
            done = true;
        });
        const Clock::time_point give = Clock::now() + milliseconds(net::kLookupLimitMs) * 2;
        while (!done && Clock::now() < give)
            std::this_thread::sleep_for(milliseconds(10));
#ifndef _WIN32
        if (!done)
            std::ofstream(path, std::ios::binary) << "127.2.0.1 now-0.dns.test\n";
#endif
        lookups.join();
        EXPECT_TRUE(done.load());
        EXPECT_EQ(GoodNamesUnaddressed(names, "now"), std::vector<std::string>());
        EXPECT_EQ(names.back().address, "127.0.0.1");
    }
}

// A name with a dot is asked as it stands before any search domain, whatever ndots says;
// the search domains come after a "no such name" only, in their order, and a name without a
// dot takes them first.
TEST_F(NetLookupConformance, ANameWithADotIsAskedAsItStandsFirst) {
    const SearchSetting search("a.test b.test", "ndots:3");
    std::vector<net::NameLookup> names = Names("now", 3);
    names.push_back(Lookup("now-5"));            // no dot: now-5.a.test answers
    names.push_back(Lookup("nx-6.dns.test"));    // no such name: then its two search forms
    names.push_back(Lookup("now-7.dns.test."));  // ends in a dot: only as it stands
    Took(names, {}, PatientMs());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(names[i].address, DnsDouble::AddressOf(i));
    EXPECT_EQ(names[3].address, DnsDouble::AddressOf(5));
    EXPECT_TRUE(names[4].ended);
    EXPECT_EQ(names[4].address, "");
    EXPECT_EQ(names[5].address, DnsDouble::AddressOf(7));
    // 3 + 1 + 3 + 1, each asked once (under Wine a busy machine may hold an answer past its
    // wait, and its name is asked again).
    if (!conformance::UnderWine()) {
        EXPECT_EQ(dns.Queries(), 8);
    }
}

// An answer that comes after its list ended reaches no later list, not even one that asks the
// same name: here the first list's answer comes early in the second, whose own answer comes
// after its deadline (its first answer overdue).
TEST_F(NetLookupConformance, ALateAnswerReachesNoLaterList) {
    const std::string late = "late" + std::to_string(net::kLookupFirstAnswerMs + 500);
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        std::vector<net::NameLookup> names = Names(late, 20);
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
        EXPECT_LT(Clock::now() - stoppedAt, kBusyMachine);
        EXPECT_LT(took, milliseconds(net::kLookupLimitMs));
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
    // At once: no answer waited for.
    EXPECT_LT(took, milliseconds(net::kLookupFirstAnswerMs));

    UseServers(dns.Servers());
    std::vector<net::NameLookup> again = Names("now", 3);
    Took(again, {}, PatientMs());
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
