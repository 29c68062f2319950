// Process start to the first window shown, against a bare SDL2 program in the same run.
//
// The client: this program started again as "child-app", which runs the client's entry
// (crash guard, controller, single instance, log, kit set-up with the program's classes and
// resources, notify centre) up to its first window, the login dialog, and notes the time
// once the dialog is painted and presented. It links what the client links.
// The baseline: bench_startup_bare, a separate program that links only SDL2 and SDL2_ttf: one
// window, one line of Chinese text with the kit's font, presented.
// Both run with SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise (x11 under Xvfb).
//
// BM_FirstWindow   per iteration one baseline start and one client start, alternately;
//                  time = the client's; counters client_ms, bare_ms and client_over_bare
//                  (the ratio of the summed times), and client_cpu_ms, bare_cpu_ms and
//                  cpu_over_bare: the CPU time of the first thread up to the window shown
//                  (exec and dynamic loading included), which a busy machine moves less.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/sdl/sraster_render_target.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/shost_dialog.h"
#include "platform/process.h"
#include "platform/text.h"
#include "ui/shell/app/app_entry.h"
#include "ui/shell/login/login_road.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

long long ThreadCpuNs() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1000000000LL + cpu.tv_nsec;
}

int RunClient(const char* file) {
    AppWindows windows;
    windows.runLoginDialog = [file](CKitSetup& kit) {
        kit.App().AddModalHook(SOUI::SModalInfo::kDialog,
                               [&kit, file](const SOUI::SModalInfo& info) -> INT_PTR {
                                   if (kit.Sdl())
                                       kit.Sdl()->Sync();  // painted and presented
                                   std::ofstream(file) << NowNs() << "\n" << ThreadCpuNs() << "\n";
                                   info.dialog->EndDialog(IDCANCEL);
                                   return 0;
                               });
        return RunLoginDialog(kit);
    };
    windows.destroyLoginDialog = DestroyLoginDialog;
    AppEntryOptions options;
    options.display = KitSetupOptions::Display::kScreen;
    return RunApp({L"bench_startup"}, windows, options);
}

struct Start {
    double ms = -1;     // from the start to the window shown; negative when it failed
    double cpuMs = -1;  // the first thread's CPU time up to then
};

// One start of the program with the arguments, the last of which names the file the program
// writes its shown time and CPU time to.
Start StartOnce(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::wstring> wide;
    for (const std::string& arg : args)
        wide.push_back(plat::Utf8ToWide(arg));
    fs::remove(args.back());
    const long long started = NowNs();
    plat::ProcessId pid = 0;
    if (plat::StartProcess(plat::Utf8ToWide(program), wide, &pid) != 0)
        return {};
    plat::DWORD code = 0;
    if (plat::WaitProcess(pid, plat::kInfinite, &code) != plat::kWaitObject0 || code != 0)
        return {};
    long long shown = 0;
    long long cpu = 0;
    std::ifstream(args.back()) >> shown >> cpu;
    if (shown <= 0 || cpu <= 0)
        return {};
    return {(shown - started) / 1e6, cpu / 1e6};
}

void BM_FirstWindow(benchmark::State& state) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string bare = (self.parent_path() / "bench_startup_bare").string();
    // The client's program folder and simulation state: a folder of its own.
    const fs::path folder =
        fs::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The update mover beside the program, as installed (without it the start reports it
    // missing on the window's thread before the dialog shows).
    const fs::path mover = self.parent_path().parent_path() / "mover" / "update.exe";
    if (fs::exists(mover))
        fs::copy_file(mover, folder / "update.exe", fs::copy_options::overwrite_existing);
    const fs::path config = folder / "platform.json";
    std::ofstream(config) << "{\"simDir\": \"" << (folder / "state").string()
                          << "\", \"exePathOverride\": \"" << (folder / "Brimla").string() << "\"}";
    setenv("BRIMLA_PLATFORM", config.c_str(), 1);
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string note = (folder / "shown").string();
    Start client{0, 0};
    Start baseline{0, 0};
    for (auto _ : state) {
        const Start b =
            StartOnce(bare, {bare, SOUI::SRasterRenderFactory::DefaultFontFile(), note});
        const Start c = StartOnce(self.string(), {self.string(), "child-app", note});
        if (b.ms < 0 || c.ms < 0) {
            state.SkipWithError("a child failed");
            break;
        }
        baseline.ms += b.ms;
        baseline.cpuMs += b.cpuMs;
        client.ms += c.ms;
        client.cpuMs += c.cpuMs;
        state.SetIterationTime(c.ms / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && baseline.ms > 0 && baseline.cpuMs > 0) {
        state.counters["client_ms"] = client.ms / n;
        state.counters["bare_ms"] = baseline.ms / n;
        state.counters["client_over_bare"] = client.ms / baseline.ms;
        state.counters["client_cpu_ms"] = client.cpuMs / n;
        state.counters["bare_cpu_ms"] = baseline.cpuMs / n;
        state.counters["cpu_over_bare"] = client.cpuMs / baseline.cpuMs;
    }
    unsetenv("BRIMLA_PLATFORM");
    fs::remove_all(folder);
}
BENCHMARK(BM_FirstWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "child-app")
        return RunClient(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
