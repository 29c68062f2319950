// The host-name lookups of node lists through the controller: its node manager fetches a list
// from the devserver on 127.0.0.1 and looks the names up on the asynchronous resolver, against
// the tests' own DNS servers (tests/support/dns_double.h), which answer some names at once,
// some late, some never, some truncated. Each node carries two names, its server's and its
// probe's, as real lists do. Counters: the nodes whose server name got an address
// ("addressed"), those whose server name the DNS answers ("good"), and the time of the refresh
// ("refresh_ms").
//
// The resolvers of real homes (BM_Resolver...) are looked up through the system's own setting
// (system_resolver.h: the benchmark's own /etc/resolv.conf names the DNS doubles on port 53),
// and so is the yardstick: a one-by-one system lookup (getaddrinfo) of the same names, for
// as long as the refresh took, on a fresh resolver of the same kind. Their counters: "names"
// addressed by the refresh and "getaddrinfo" by the yardstick in the same time, and
// "ours_over_getaddrinfo"; what the resolver saw of the refresh ("queries", "dropped",
// "refused"); behind the forwarder at 600 ms, "other_device": the names another device, looking
// names up one by one through the same forwarder meanwhile, got in 5 s.
//
//   bench_node_lookup   the cases, one refresh each (the first case three in a row)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/service_settings.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "devserver/server.h"
#include "platform/config.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "support/dns_double.h"
#include "support/temp_dir.h"
#include "system_resolver.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::DnsDouble;

// The probe name of node i is numbered from here, apart from the server names.
constexpr int kProbeNumbers = 50000;

struct Setting {
    Setting() {
        devserver::DataSet data;
        data.accounts.push_back({});
        data.accounts.back().username = "bench";
        server = std::make_unique<devserver::Server>(
            devserver::ServerOptions{data, GetServiceSettings().fieldKey});
        server->Start();
        const std::string token = server->State().OpenSession("bench", "machine");
        g_strToken = std::wstring(token.begin(), token.end()).c_str();
        const std::string host = server->ApiHost();
        g_strApiHost = std::wstring(host.begin(), host.end()).c_str();
        UseDns(dns.Servers(), "");
        core = std::make_unique<CClientCore>();
    }

    static void UseDns(const std::string& servers, const std::string& hostsFile) {
        plat::PlatformConfig config = plat::Config();
        config.dnsServers = servers;
        config.hostsFile = hostsFile;
        plat::SetConfig(config);
    }

    // The list the devserver serves: node i with its server and probe name.
    void Serve(const std::vector<std::string>& servers, const std::vector<std::string>& probes) {
        server->State().UpdateData([&](devserver::DataSet& data) {
            data.nodes.clear();
            for (size_t i = 0; i < servers.size(); ++i) {
                devserver::Node node;
                node.id = 1000 + static_cast<int>(i);
                node.area_id = "4403";
                node.server_name = "node" + std::to_string(i);
                node.server_ip = servers[i];
                node.ping_ip = probes[i];
                node.server_user = "1/2/3";
                data.nodes.push_back(node);
            }
            data.node_page_size = static_cast<int>(servers.size());
        });
    }

    // One refresh as the refresh worker makes it: the nodes whose server name got an address,
    // and its time; the names of both kinds that did, when asked.
    int Refresh(double* ms, int* names = nullptr) {
        CProxyNodeManage* manage = core->GetNodeManage();
        const Clock::time_point start = Clock::now();
        manage->RequestNodes(GetApiUrlDynamicServer(), DynamicServerBody(L"", L"", g_strToken, 1));
        manage->RebuildLists();
        *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        int addressed = 0;
        int both = 0;
        for (const ProxyNode& node : manage->GetShownNodes()) {
            addressed += node.server_ip.empty() ? 0 : 1;
            both += (node.server_ip.empty() ? 0 : 1) + (node.ping_ip.empty() ? 0 : 1);
        }
        if (names)
            *names = both;
        return addressed;
    }

    DnsDouble dns;
    std::unique_ptr<devserver::Server> server;
    std::unique_ptr<CClientCore> core;
};

Setting& TheSetting() {
    static Setting* setting = new Setting();
    return *setting;
}

// A list of `count` nodes: the pattern of node i's server name is `server(i)`, of its probe
// name `probe(i)` ("now" when none is given).
using Pattern = std::function<std::string(int)>;

void RunList(benchmark::State& state, int count, const Pattern& server,
             const Pattern& probe = nullptr) {
    Setting& setting = TheSetting();
    std::vector<std::string> servers;
    std::vector<std::string> probes;
    int good = 0;
    for (int i = 0; i < count; ++i) {
        const std::string p = server(i);
        servers.push_back(DnsDouble::Name(p, i));
        probes.push_back(DnsDouble::Name(probe ? probe(i) : "now", kProbeNumbers + i));
        good += p == "never" || p == "big" ? 0 : 1;
    }
    setting.Serve(servers, probes);
    double total = 0;
    int leastAddressed = count;
    for (auto _ : state) {
        double ms = 0;
        const int addressed = setting.Refresh(&ms);
        total += ms;
        leastAddressed = std::min(leastAddressed, addressed);
    }
    state.counters["addressed"] = leastAddressed;  // the fewest of the refreshes
    state.counters["good"] = good;
    state.counters["refresh_ms"] = total / static_cast<double>(state.iterations());
}

Pattern Same(const char* pattern) {
    return [pattern](int) { return std::string(pattern); };
}

void BM_ThirtyFirstEightNeverAnswered(benchmark::State& state) {
    RunList(state, 30, [](int i) { return std::string(i < 8 ? "never" : "now"); });
}
BENCHMARK(BM_ThirtyFirstEightNeverAnswered)->Iterations(3)->Unit(benchmark::kMillisecond);

// Both names of every other node never answered.
void BM_ThousandEveryOtherNeverAnswered(benchmark::State& state) {
    const Pattern pattern = [](int i) { return std::string(i % 2 ? "never" : "now"); };
    RunList(state, 1000, pattern, pattern);
}
BENCHMARK(BM_ThousandEveryOtherNeverAnswered)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FiveThousandFirstHundredNeverAnswered(benchmark::State& state) {
    const Pattern pattern = [](int i) { return std::string(i < 100 ? "never" : "now"); };
    RunList(state, 5000, pattern, pattern);
}
BENCHMARK(BM_FiveThousandFirstHundredNeverAnswered)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FiveThousandLastHundredNeverAnswered(benchmark::State& state) {
    const Pattern pattern = [](int i) { return std::string(i >= 4900 ? "never" : "now"); };
    RunList(state, 5000, pattern, pattern);
}
BENCHMARK(BM_FiveThousandLastHundredNeverAnswered)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server name of every 5th node never answered, its probe name answered.
void BM_FiveHundredFiftyEveryFifthServerNeverAnswered(benchmark::State& state) {
    RunList(state, 550, [](int i) { return std::string(i % 5 == 0 ? "never" : "now"); });
}
BENCHMARK(BM_FiveHundredFiftyEveryFifthServerNeverAnswered)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ThirtyAnsweredAfter300ms(benchmark::State& state) {
    RunList(state, 30, Same("late300"), Same("late300"));
}
BENCHMARK(BM_ThirtyAnsweredAfter300ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThreeHundredAnsweredAfter500ms(benchmark::State& state) {
    RunList(state, 300, Same("late500"), Same("late500"));
}
BENCHMARK(BM_ThreeHundredAnsweredAfter500ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThousandAnsweredAfter500ms(benchmark::State& state) {
    RunList(state, 1000, Same("late500"), Same("late500"));
}
BENCHMARK(BM_ThousandAnsweredAfter500ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThousandNeverAnswered(benchmark::State& state) {
    RunList(state, 1000, Same("never"), Same("never"));
}
BENCHMARK(BM_ThousandNeverAnswered)->Iterations(1)->Unit(benchmark::kMillisecond);

// A DNS setting for the span of one case: the servers and hosts file given, then the
// setting's own server again.
class DnsFor {
public:
    DnsFor(const std::string& servers, const std::string& hostsFile = "") {
        Setting::UseDns(servers, hostsFile);
    }
    ~DnsFor() { Setting::UseDns(TheSetting().dns.Servers(), ""); }
    DnsFor(const DnsFor&) = delete;
    DnsFor& operator=(const DnsFor&) = delete;
};

// One server name whose answer is truncated (TC; nothing listens on TCP), or over 512 bytes.
void BM_ThirtyOneTruncated(benchmark::State& state) {
    RunList(state, 30, [](int i) { return std::string(i == 3 ? "tc" : "now"); });
}
BENCHMARK(BM_ThirtyOneTruncated)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyOneOver512Bytes(benchmark::State& state) {
    RunList(state, 30, [](int i) { return std::string(i == 3 ? "big" : "now"); });
}
BENCHMARK(BM_ThirtyOneOver512Bytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// Four servers ahead of the working one: silent ones, or ones nothing listens on.
void RunBehindServers(benchmark::State& state, bool silent) {
    DnsDouble::Options options;
    options.silent = true;
    std::vector<std::unique_ptr<DnsDouble>> ahead;
    std::string servers;
    for (int i = 0; i < 4; ++i) {
        if (silent) {
            ahead.push_back(std::make_unique<DnsDouble>(options));
            servers += ahead.back()->Servers() + ",";
        } else {
            servers += DnsDouble::UnreachableServer() + ",";
        }
    }
    const DnsFor dns(servers + TheSetting().dns.Servers());
    RunList(state, 30, Same("now"));
}

void BM_ThirtyBehindFourSilentServers(benchmark::State& state) {
    RunBehindServers(state, true);
}
BENCHMARK(BM_ThirtyBehindFourSilentServers)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ThirtyBehindFourUnreachableServers(benchmark::State& state) {
    RunBehindServers(state, false);
}
BENCHMARK(BM_ThirtyBehindFourUnreachableServers)->Iterations(3)->Unit(benchmark::kMillisecond);

// A hosts file of 200,000 lines (an ad-blocking list, 7.4 MB), which also names the server of
// node 0 (the DNS does not know it). "from_hosts": 1 when node 0 got the file's address.
void BM_ThirtyWithAHostsFileOf200000Lines(benchmark::State& state) {
    testsupport::TempDir folder;
    const std::string path = folder.file("hosts");
    {
        std::ofstream hosts(path, std::ios::binary);
        for (int i = 0; i < 200000; ++i)
            hosts << "0.0.0.0 ad-server-" << i << ".tracking.example.com\n";
        hosts << "127.3.0.1 only-in-hosts-0.dns.test\n";
    }
    const DnsFor dns(TheSetting().dns.Servers(), path);
    RunList(state, 30, [](int i) { return std::string(i == 0 ? "only-in-hosts" : "now"); });
    const std::vector<ProxyNode> shown = TheSetting().core->GetNodeManage()->GetShownNodes();
    state.counters["from_hosts"] = !shown.empty() && shown[0].server_ip == L"127.3.0.1";
}
BENCHMARK(BM_ThirtyWithAHostsFileOf200000Lines)->Iterations(3)->Unit(benchmark::kMillisecond);

// A good list of thirty right after a thousand names that were never answered.
void BM_GoodListRightAfterAThousandNeverAnswered(benchmark::State& state) {
    Setting& setting = TheSetting();
    std::vector<std::string> never;
    std::vector<std::string> good;
    std::vector<std::string> goodProbes;
    for (int i = 0; i < 1000; ++i)
        never.push_back(DnsDouble::Name("never", i));
    for (int i = 0; i < 30; ++i) {
        good.push_back(DnsDouble::Name("now", i));
        goodProbes.push_back(DnsDouble::Name("now", kProbeNumbers + i));
    }
    double total = 0;
    int leastAddressed = 30;
    for (auto _ : state) {
        state.PauseTiming();
        setting.Serve(never, never);
        double ignored = 0;
        setting.Refresh(&ignored);
        setting.Serve(good, goodProbes);
        state.ResumeTiming();
        double ms = 0;
        leastAddressed = std::min(leastAddressed, setting.Refresh(&ms));
        total += ms;
    }
    state.counters["addressed"] = leastAddressed;
    state.counters["good"] = 30;
    state.counters["refresh_ms"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GoodListRightAfterAThousandNeverAnswered)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A resolver of a real home, looked up through the system's setting, and the yardstick.
struct Resolver {
    DnsDouble::Options options;  // of its (first) server
    int nodes = 0;
    bool secondServer = false;   // a working server after it
    bool searchDomains = false;  // "search a.test b.test", "options ndots:3"; they never answer
    bool fifoHosts = false;      // /etc/hosts a FIFO without a writer
    bool otherDevice = false;    // another device looks names up one by one meanwhile
};

constexpr char kFirstServer[] = "127.0.0.1";
constexpr char kSecondServer[] = "127.0.0.2";
constexpr int kOtherDeviceMs = 5000;
constexpr int kOtherDeviceNumbers = 90000;

// The resolver's servers, new; where the system's setting names them when the benchmark has
// its own, else on ports of their own that the client's setting names.
struct ResolverServers {
    explicit ResolverServers(const Resolver& resolver) {
        DnsDouble::Options first = resolver.options;
        DnsDouble::Options second;
        if (resolver.searchDomains)
            first.silentDomains = second.silentDomains = {"a.test", "b.test"};
        std::string conf;
        if (bench::ResolverIsolated()) {
            first.address = kFirstServer;
            second.address = kSecondServer;
            first.port = second.port = 53;
        }
        servers.push_back(std::make_unique<DnsDouble>(first));
        conf += std::string("nameserver ") + first.address + "\n";
        if (resolver.secondServer) {
            servers.push_back(std::make_unique<DnsDouble>(second));
            conf += std::string("nameserver ") + second.address + "\n";
        }
        if (resolver.searchDomains)
            conf += "search a.test b.test\noptions ndots:3\n";
        bench::WriteResolvConf(conf);
    }

    // The client's DNS setting: the system's, or the servers' own ports.
    std::string Setting() const {
        if (bench::ResolverIsolated())
            return "";
        std::string joined;
        for (const auto& server : servers)
            joined += (joined.empty() ? "" : ",") + server->Servers();
        return joined;
    }

    std::vector<std::unique_ptr<DnsDouble>> servers;
};

void RunResolver(benchmark::State& state, const Resolver& resolver) {
    Setting& setting = TheSetting();
    std::vector<std::string> servers;
    std::vector<std::string> probes;
    std::vector<std::string> both;
    for (int i = 0; i < resolver.nodes; ++i) {
        servers.push_back(DnsDouble::Name("now", i));
        probes.push_back(DnsDouble::Name("now", kProbeNumbers + i));
        both.push_back(servers.back());
        both.push_back(probes.back());
    }
    setting.Serve(servers, probes);
    double ms = 0;
    int addressed = 0;
    int names = 0;
    int yardstick = -1;
    for (auto _ : state) {
        {
            const ResolverServers dns(resolver);
            const DnsFor client(dns.Setting());
            std::unique_ptr<bench::FifoAsHostsFile> fifo;
            if (resolver.fifoHosts)
                fifo = std::make_unique<bench::FifoAsHostsFile>();
            std::unique_ptr<bench::Yardstick> other;
            if (resolver.otherDevice) {
                std::vector<std::string> otherNames;
                for (int i = 0; i < 100; ++i)
                    otherNames.push_back(DnsDouble::Name("now", kOtherDeviceNumbers + i));
                other = std::make_unique<bench::Yardstick>(otherNames, kOtherDeviceMs);
            }
            addressed = setting.Refresh(&ms, &names);
            const DnsDouble& first = *dns.servers.front();
            state.counters["queries"] = first.Queries();
            state.counters["dropped"] = first.Dropped();
            state.counters["refused"] = first.Refused();
            if (other)
                state.counters["other_device"] = other->Addressed();
        }
        state.PauseTiming();
        {
            // The yardstick, on a fresh resolver of the same kind, for as long.
            const ResolverServers dns(resolver);
            std::unique_ptr<bench::FifoAsHostsFile> fifo;
            if (resolver.fifoHosts)
                fifo = std::make_unique<bench::FifoAsHostsFile>();
            bench::Yardstick one(both, ms);
            yardstick = one.Addressed();
        }
        state.ResumeTiming();
    }
    state.counters["addressed"] = addressed;
    state.counters["good"] = resolver.nodes;
    state.counters["refresh_ms"] = ms;
    state.counters["names"] = names;
    state.counters["getaddrinfo"] = yardstick;
    if (yardstick > 0)
        state.counters["ours_over_getaddrinfo"] = static_cast<double>(names) / yardstick;
}

DnsDouble::Options Forwarder(int upstreamMs) {
    DnsDouble::Options options;
    options.maxWaiting = 150;
    options.delayMs = upstreamMs;
    return options;
}

DnsDouble::Options RateLimit(double perSecond, int burst, bool refuse) {
    DnsDouble::Options options;
    options.perSecond = perSecond;
    options.burst = burst;
    options.refusePastRate = refuse;
    return options;
}

// Behind a home router's forwarder: at most 150 queries waiting, the others dropped; its
// upstream answers in 50, 300 or 600 ms.
void BM_ResolverForwarderOf150At50ms(benchmark::State& state) {
    RunResolver(state, {Forwarder(50), 1000});
}
BENCHMARK(BM_ResolverForwarderOf150At50ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResolverForwarderOf150At300ms(benchmark::State& state) {
    RunResolver(state, {Forwarder(300), 1000});
}
BENCHMARK(BM_ResolverForwarderOf150At300ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResolverForwarderOf150At600msWithAnotherDevice(benchmark::State& state) {
    Resolver resolver{Forwarder(600), 1000};
    resolver.otherDevice = true;
    RunResolver(state, resolver);
}
BENCHMARK(BM_ResolverForwarderOf150At600msWithAnotherDevice)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The first server answers its first 100 queries, then none; the second works.
void BM_ResolverFirstSilentAfter100(benchmark::State& state) {
    DnsDouble::Options options;
    options.silentAfter = 100;
    Resolver resolver{options, 1000};
    resolver.secondServer = true;
    RunResolver(state, resolver);
}
BENCHMARK(BM_ResolverFirstSilentAfter100)->Iterations(1)->Unit(benchmark::kMillisecond);

// A DNS filter's limit: past 100 a second (a burst of 50) refused.
void BM_ResolverRefusingPast100PerSecond(benchmark::State& state) {
    RunResolver(state, {RateLimit(100, 50, true), 1000});
}
BENCHMARK(BM_ResolverRefusingPast100PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// A limit per client: past 20 a second (a burst of 20) dropped.
void BM_ResolverDroppingPast20PerSecond(benchmark::State& state) {
    RunResolver(state, {RateLimit(20, 20, false), 30});
}
BENCHMARK(BM_ResolverDroppingPast20PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// A slow uplink and a cold cache: every answer after 1.1 s.
void BM_ResolverEveryAnswerAfter1100ms(benchmark::State& state) {
    DnsDouble::Options options;
    options.delayMs = 1100;
    RunResolver(state, {options, 30});
}
BENCHMARK(BM_ResolverEveryAnswerAfter1100ms)->Iterations(1)->Unit(benchmark::kMillisecond);

// The hosts file a FIFO without a writer.
void BM_ResolverFifoAsHostsFile(benchmark::State& state) {
    Resolver resolver{{}, 30};
    resolver.fifoHosts = true;
    RunResolver(state, resolver);
}
BENCHMARK(BM_ResolverFifoAsHostsFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// "search a.test b.test" and "options ndots:3"; the search domains never answer.
void BM_ResolverNdots3SearchDomainsSilent(benchmark::State& state) {
    Resolver resolver{{}, 1000};
    resolver.searchDomains = true;
    RunResolver(state, resolver);
}
BENCHMARK(BM_ResolverNdots3SearchDomainsSilent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The yardstick's child process.
    const int code = bench::YardstickMain(argc, argv);
    if (code >= 0)
        return code;
    bench::IsolateResolver();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
