// The host-name lookups of node lists through the controller: its node manager fetches a list
// from the devserver on 127.0.0.1 and looks the names up on the asynchronous resolver, against
// the tests' own DNS server (tests/support/dns_double.h), which answers some names at once,
// some late and some never. Counters: the nodes with an address and the good ones among them
// ("good": answered names), and the time of the refresh.
//
//   bench_node_lookup   the cases, one refresh each (the first case three in a row)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

namespace {

using Clock = std::chrono::steady_clock;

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
        plat::PlatformConfig config = plat::Config();
        config.dnsServers = dns.Servers();
        plat::SetConfig(config);
        core = std::make_unique<CClientCore>();
    }

    // The list the devserver serves: one node per name, its server and probe name.
    void Serve(const std::vector<std::string>& names) {
        server->State().UpdateData([&](devserver::DataSet& data) {
            data.nodes.clear();
            for (size_t i = 0; i < names.size(); ++i) {
                devserver::Node node;
                node.id = 1000 + static_cast<int>(i);
                node.area_id = "4403";
                node.server_name = "node" + std::to_string(i);
                node.server_ip = names[i];
                node.ping_ip = names[i];
                node.server_user = "1/2/3";
                data.nodes.push_back(node);
            }
            data.node_page_size = static_cast<int>(names.size());
        });
    }

    // One refresh as the refresh worker makes it: the nodes with an address, and its time.
    int Refresh(double* ms) {
        CProxyNodeManage* manage = core->GetNodeManage();
        const Clock::time_point start = Clock::now();
        manage->RequestNodes(GetApiUrlDynamicServer(), DynamicServerBody(L"", L"", g_strToken, 1));
        manage->RebuildLists();
        *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        int addressed = 0;
        for (const ProxyNode& node : manage->GetShownNodes())
            addressed += node.server_ip.empty() ? 0 : 1;
        return addressed;
    }

    testsupport::DnsDouble dns;
    std::unique_ptr<devserver::Server> server;
    std::unique_ptr<CClientCore> core;
};

Setting& TheSetting() {
    static Setting* setting = new Setting();
    return *setting;
}

// A list of `count` names, the pattern of name i given by `pattern(i)`; "good" counts those
// the server answers.
void RunList(benchmark::State& state, int count, std::string (*pattern)(int)) {
    Setting& setting = TheSetting();
    std::vector<std::string> names;
    int good = 0;
    for (int i = 0; i < count; ++i) {
        const std::string p = pattern(i);
        names.push_back(testsupport::DnsDouble::Name(p, i));
        good += p == "never" ? 0 : 1;
    }
    setting.Serve(names);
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

void BM_ThirtyFirstEightNeverAnswered(benchmark::State& state) {
    RunList(state, 30, [](int i) { return std::string(i < 8 ? "never" : "now"); });
}
BENCHMARK(BM_ThirtyFirstEightNeverAnswered)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ThousandEveryOtherNeverAnswered(benchmark::State& state) {
    RunList(state, 1000, [](int i) { return std::string(i % 2 ? "never" : "now"); });
}
BENCHMARK(BM_ThousandEveryOtherNeverAnswered)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThirtyAnsweredAfter300ms(benchmark::State& state) {
    RunList(state, 30, [](int) { return std::string("late300"); });
}
BENCHMARK(BM_ThirtyAnsweredAfter300ms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ThousandAnsweredAfter500ms(benchmark::State& state) {
    RunList(state, 1000, [](int) { return std::string("late500"); });
}
BENCHMARK(BM_ThousandAnsweredAfter500ms)->Iterations(1)->Unit(benchmark::kMillisecond);

// A good list of thirty right after a thousand names that were never answered.
void BM_GoodListRightAfterAThousandNeverAnswered(benchmark::State& state) {
    Setting& setting = TheSetting();
    std::vector<std::string> never;
    std::vector<std::string> good;
    for (int i = 0; i < 1000; ++i)
        never.push_back(testsupport::DnsDouble::Name("never", i));
    for (int i = 0; i < 30; ++i)
        good.push_back(testsupport::DnsDouble::Name("now", i));
    double total = 0;
    int leastAddressed = 30;
    for (auto _ : state) {
        state.PauseTiming();
        setting.Serve(never);
        double ignored = 0;
        setting.Refresh(&ignored);
        setting.Serve(good);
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

}  // namespace

BENCHMARK_MAIN();
