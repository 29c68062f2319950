// The information window's node-list page with 1,000 nodes on the raster backend (SDL's
// offscreen driver): a new list of 1,000 rows told to the list (the adapter reads the
// controller's list and lays out the pager; the list view binds the rows in view, merging the
// latency results), a full repaint of the window with its visible rows, scrolling the list by
// one view's height with the repaint, and a change to the next page of 1,000 rows with and
// without the repaint (the fetch is left out). Counter: ms_per_frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <cstdlib>

#include "common/service_settings.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "devserver/server.h"
#include "kit/kit.h"
#include "kit/sdl/ssdl_backend.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "ui/infor/infor_dlg.h"
#include "ui/infor/proxy_node_adapter.h"
#include "ui/shell/app/kit_setup.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNodes = 1000;

// 2,000 nodes, 1,000 a page, from a devserver on 127.0.0.1 (address literals: no lookups).
void StartServer() {
    devserver::DataSet data;
    data.accounts.push_back({});
    data.accounts.back().username = "bench";
    data.node_page_size = kNodes;
    for (int i = 0; i < 2 * kNodes; ++i) {
        devserver::Node node;
        node.id = 1000 + i;
        node.area_id = "4403";
        node.server_name = "\xE6\xB7\xB1\xE5\x9C\xB3\xE7\x94\xB5\xE4\xBF\xA1" + std::to_string(i);
        node.server_ip = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        node.support = "1,2,3";
        node.server_user = "1/2/3";
        node.is_recommend = i % 7 == 0;
        data.nodes.push_back(node);
    }
    static devserver::Server* server =
        new devserver::Server(devserver::ServerOptions{data, GetServiceSettings().fieldKey});
    server->Start();
    const std::string token = server->State().OpenSession("bench", "machine");
    g_strToken = std::wstring(token.begin(), token.end()).c_str();
    const std::string host = server->ApiHost();
    g_strApiHost = std::wstring(host.begin(), host.end()).c_str();
}

struct Scene {
    Scene() {
        KitSetupOptions options;
        options.display = KitSetupOptions::Display::kOffscreen;
        options.setCurrentDir = false;
        kit = std::make_unique<CKitSetup>(options);
        StartServer();
        core = std::make_unique<CClientCore>();
        CClientFacade::GetInstance()->SetCore(core.get());
        Load(1);
        dlg = std::make_unique<CInforDlg>();
        dlg->Create(0, 0, 0);
        dlg->SendMessage(WM_INITDIALOG);
        dlg->ShowWindow(SW_SHOW);
        Bind();
        if (dlg->GetNodeListView()->GetItemCount() != kNodes)
            std::abort();
    }
    ~Scene() {
        dlg->DestroyWindow();
        dlg.reset();
        CClientFacade::GetInstance()->SetCore(nullptr);
        core.reset();
        kit.reset();
    }
    void Load(int page) {
        CProxyNodeManage* manage = core->GetNodeManage();
        manage->RequestNodes(GetApiUrlDynamicServer(),
                             DynamicServerBody(L"", L"", g_strToken, page));
        manage->RebuildLists();
    }
    void Bind() {
        static_cast<CProxyNodeAdpater*>(dlg->GetNodeListView()->GetAdapter())
            ->notifyDataSetChanged();
    }
    void Repaint() { benchmark::DoNotOptimize(kit->Sdl()->Snapshot(dlg->GetHostHwnd())); }

    std::unique_ptr<CKitSetup> kit;
    std::unique_ptr<CClientCore> core;
    std::unique_ptr<CInforDlg> dlg;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

template <typename Fn>
void Measure(benchmark::State& state, Fn&& fn) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        fn();
        total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    state.counters["ms_per_frame"] = total / static_cast<double>(state.iterations());
}

void BM_NewListOfAllRows(benchmark::State& state) {
    Scene& scene = TheScene();
    Measure(state, [&] { scene.Bind(); });
}
BENCHMARK(BM_NewListOfAllRows)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
    Scene& scene = TheScene();
    Measure(state, [&] { scene.Repaint(); });
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// One view's height down per frame, back to the top at the end of the list.
void BM_ScrollOnePage(benchmark::State& state) {
    Scene& scene = TheScene();
    SOUI::SListView* list = scene.dlg->GetNodeListView();
    list->SetScrollPos(0);
    Measure(state, [&] {
        const int next = list->GetScrollPos() + list->GetClientRect().Height();
        list->SetScrollPos(next > list->GetMaxScrollPos() ? 0 : next);
        scene.Repaint();
    });
    list->SetScrollPos(0);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

void BM_NextPageBindAndRepaint(benchmark::State& state) {
    Scene& scene = TheScene();
    int first = 1;
    for (auto _ : state) {
        state.PauseTiming();
        first = first == 1 ? 2 : 1;
        scene.Load(first);  // the fetch itself is the controller's, not the page's
        state.ResumeTiming();
        scene.Bind();
        scene.Repaint();
    }
}
BENCHMARK(BM_NextPageBindAndRepaint)->Unit(benchmark::kMillisecond);

void BM_NextPageBindOnly(benchmark::State& state) {
    Scene& scene = TheScene();
    int first = 1;
    for (auto _ : state) {
        state.PauseTiming();
        first = first == 1 ? 2 : 1;
        scene.Load(first);
        state.ResumeTiming();
        scene.Bind();
    }
}
BENCHMARK(BM_NextPageBindOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
