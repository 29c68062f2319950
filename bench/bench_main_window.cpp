// The main window on the raster backend (SDL's offscreen driver), with the program's own
// resources and layout. Counters: ms_per_frame and its ratio to the recording target (same
// window, same paint code, no pixels).
//
// BM_MainFullRepaint       the whole main window painted into a raster target
// BM_ConnectingAnimation   the connecting state: one animation frame's delay passes on the fake
//                          clock, the window repaints what changed and presents it
// BM_IdleCpuAndMemory      the main window idle for 10 s of real time: process CPU time used
//                          (ms), and the resident memory afterwards (MB)
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>

#include "common/service_settings.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/srecording_render_target.h"
#include "kit/sui_driver.h"
#include "ui/shell/app/kit_setup.h"
#include "ui/shell/main/main_dlg.h"
#include "ui/shell/view/view_messages.h"

namespace {

using namespace SOUI;
using Clock = std::chrono::steady_clock;

const CSize kMainSize(350, 550);
constexpr DWORD kFrameDelayMs = 80;

struct Scene {
    explicit Scene(bool fakeClock) {
        // The push client stays on this machine: nothing listens there, it just fails.
        ServiceSettings settings = GetServiceSettings();
        settings.pushHost = L"127.0.0.1:9";
        SetServiceSettings(settings);
        KitSetupOptions options;
        options.display = KitSetupOptions::Display::kOffscreen;
        options.setCurrentDir = false;
        kit = std::make_unique<CKitSetup>(options);
        if (fakeClock)
            kit->App().UseFakeClock();
        driver = std::make_unique<SUiDriver>(kit->App());
        main = std::make_unique<CMainDlg>();
        main->Create(0);
        main->SendMessage(WM_INITDIALOG, 0, 0);
        main->CenterWindow();
        main->ShowWindow(SW_SHOWNORMAL);
        driver->PumpIdle();
        kit->Sdl()->Sync();
    }
    ~Scene() {
        main.reset();
        driver.reset();
        kit.reset();
    }
    std::unique_ptr<CKitSetup> kit;
    std::unique_ptr<SUiDriver> driver;
    std::unique_ptr<CMainDlg> main;
};

void Report(benchmark::State& state, Clock::duration measured, Clock::duration baseline) {
    const double n = static_cast<double>(state.iterations());
    const double ms = std::chrono::duration<double, std::milli>(measured).count() / n;
    state.counters["ms_per_frame"] = ms;
    state.counters["over_recording"] =
        ms / (std::chrono::duration<double, std::milli>(baseline).count() / n);
}

void BM_MainFullRepaint(benchmark::State& state) {
    Scene scene(true);
    auto rt = scene.kit->Sdl()->GetRasterFactory().CreateRasterTarget(kMainSize);
    Clock::duration raster{};
    Clock::duration recording{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.main->Render(*rt);
        const auto t1 = Clock::now();
        SRecordingRenderTarget rec(kMainSize);
        scene.main->Render(rec);
        benchmark::DoNotOptimize(rec.Ops().size());
        raster += t1 - t0;
        recording += Clock::now() - t1;
    }
    Report(state, raster, recording);
}

void BM_ConnectingAnimation(benchmark::State& state) {
    Scene scene(true);
    scene.main->SendMessage(WM_VIEW_CONNECTION, 1, 0);
    scene.driver->PumpIdle();
    scene.kit->Sdl()->Sync();
    Clock::duration frame{};
    Clock::duration recording{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.driver->AdvanceTime(kFrameDelayMs);
        scene.kit->Sdl()->Sync();
        const auto t1 = Clock::now();
        SRecordingRenderTarget rec(kMainSize);
        scene.main->Render(rec);
        benchmark::DoNotOptimize(rec.Ops().size());
        frame += t1 - t0;
        recording += Clock::now() - t1;
    }
    Report(state, frame, recording);
}

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_IdleCpuAndMemory(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) {
        const std::clock_t cpu0 = std::clock();
        scene.driver->PumpUntil([] { return false; }, 10000);
        const std::clock_t cpu1 = std::clock();
        state.counters["idle_cpu_ms_per_10s"] =
            1000.0 * static_cast<double>(cpu1 - cpu0) / CLOCKS_PER_SEC;
    }
    state.counters["resident_mb"] = ResidentMb();
}

}  // namespace

BENCHMARK(BM_MainFullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectingAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuAndMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
