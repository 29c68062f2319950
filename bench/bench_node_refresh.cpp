// A node-list refresh of 5,000 nodes against the devserver on 127.0.0.1: the request, the
// parse (address literals need no lookup worker), the list rebuild and the copy the controller
// keeps, against the request and a plain jsoncpp parse of the same reply in the same run (the
// baseline), each with its frees settled. Counters: the ratio refresh / baseline and the peak
// memory the refresh added.
//
// Then the latency test's worker: CPU time per probed node for nodes that answer at once and
// for silent nodes (two 200 ms waits each, time-scaled here). The worker must wait in the
// system, not spin: its CPU time per silent node stays far below its wall time.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/service_settings.h"
#include "common/user_state.h"
#include "core/proxy_node_manage.h"
#include "devserver/probe_responder.h"
#include "devserver/server.h"
#include "platform/thread.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"

namespace {

constexpr int kNodes = 5000;

devserver::DataSet NodeData() {
    devserver::DataSet data;
    data.accounts.push_back({});
    data.accounts.back().username = "bench";
    data.node_page_size = kNodes;
    for (int i = 0; i < kNodes; ++i) {
        devserver::Node node;
        node.id = 1000 + i;
        node.area_id = "4403";
        node.server_name = "\xE6\xB7\xB1\xE5\x9C\xB3\xE7\x94\xB5\xE4\xBF\xA1" + std::to_string(i);
        node.server_ip = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        node.ping_ip = node.server_ip;
        node.vp = "nodepass" + std::to_string(i);
        node.vn = "nodeuser" + std::to_string(i);
        node.support = "1,2,3";
        node.server_user = "1/2/3";
        data.nodes.push_back(node);
    }
    return data;
}

devserver::Server& Server() {
    static devserver::Server* server = [] {
        auto* s = new devserver::Server(
            devserver::ServerOptions{NodeData(), GetServiceSettings().fieldKey});
        s->Start();
        const std::string token = s->State().OpenSession("bench", "machine");
        g_strToken = std::wstring(token.begin(), token.end()).c_str();
        const std::string host = s->ApiHost();
        g_strApiHost = std::wstring(host.begin(), host.end()).c_str();
        return s;
    }();
    return *server;
}

// kB of the process's resident peak (VmHWM) or current size (VmRSS).
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    }
    return 0;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Ends each side's measured time: glibc puts small freed blocks aside and merges them at the
// next large request, so without this the large buffers of one side would pay for the blocks
// the other side freed. One request of a large block merges them here, in the time of the
// side that freed them.
void SettleFrees() {
    void* p = std::malloc(4096);
    benchmark::DoNotOptimize(p);
    std::free(p);
}

std::string Body() {
    return DynamicServerBody(L"", L"", g_strToken, 1);
}

void BM_NodeRefresh(benchmark::State& state) {
    Server();
    const SOUI::SStringW url = GetApiUrlDynamicServer();
    double refreshNs = 0;
    double baselineNs = 0;
    long peakAddedKb = 0;
    for (auto _ : state) {
        // Baseline: the request and jsoncpp over the reply.
        auto t0 = std::chrono::steady_clock::now();
        {
            std::wstring reply;
            SOUI::SStringW error;
            ApiPost(url.c_str(), reply, error, Body(), kNodeListReplyLimit);
            Json::Value root;
            Json::Reader().parse(ReplyBytes(reply), root);
            benchmark::DoNotOptimize(root);
        }
        SettleFrees();
        auto t1 = std::chrono::steady_clock::now();
        baselineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();

        const long before = StatusKb("VmRSS:");
        t0 = std::chrono::steady_clock::now();
        {
            CProxyNodeManage manage;
            if (!manage.RequestNodes(url, Body()))
                state.SkipWithError("no nodes");
            manage.RebuildLists();
            std::vector<ProxyNode> snapshot;
            manage.GetAllNodes(snapshot);
            benchmark::DoNotOptimize(snapshot.data());
        }
        SettleFrees();
        t1 = std::chrono::steady_clock::now();
        refreshNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peakAddedKb = std::max(peakAddedKb, StatusKb("VmHWM:") - before);
    }
    state.counters["ratio"] = refreshNs / baselineNs;
    state.counters["refresh_ms"] = refreshNs / 1e6 / static_cast<double>(state.iterations());
    state.counters["peak_added_kB"] = static_cast<double>(peakAddedKb);
}
BENCHMARK(BM_NodeRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

// The probe of one node on this thread, as the ping worker does it.
void BM_PingWorkerCpu(benchmark::State& state) {
    const bool silent = state.range(0) != 0;
    plat::SetTimeScale(silent ? 0.1 : 1.0);
    devserver::ProbeResponder responder(
        "127.0.0.61", kProbePort,
        silent ? devserver::ProbeMode::kSilent : devserver::ProbeMode::kAnswer);
    responder.Start();
    double cpuMs = 0;
    double wallMs = 0;
    for (auto _ : state) {
        ProxyNode node;
        node.ping_ip = L"127.0.0.61";
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        CProxyNodeManage::PingNode(&node, 1);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count();
        cpuMs += ThreadCpuMs() - c0;
    }
    plat::SetTimeScale(0);
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_us_per_node"] = cpuMs * 1e3 / n;
    state.counters["wall_ms_per_node"] = wallMs / n;
    state.counters["cpu_share"] = cpuMs / wallMs;
}
BENCHMARK(BM_PingWorkerCpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
