// Process start to the first window shown, against a bare SDL2 program in the same run.
//
// The client: this program started again as "child-app", which runs the client's entry
// (crash guard, controller, single instance, log, kit set-up with the program's classes and
// resources, notify centre) up to its first window, the login road's box (the program's
// message box with a line of Chinese text), and notes the time once it is painted and
// presented.
// The baseline: this program started as "child-bare": SDL video and SDL_ttf started, one
// window opened (a plain software framebuffer, as the kit's), one line of Chinese text drawn
// with the same font and presented. Both run
// with SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise (e.g. x11 under Xvfb).
//
// BM_FirstWindow   per iteration one baseline start and one client start, alternately;
//                  time = the client's; counters client_ms, bare_ms and client_over_bare
//                  (the ratio of the summed times).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
#include "ui/shell/app/placeholder_login.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kText[] = "棱枫代理正在启动，请稍候";

void NoteShown(const char* file) {
    const long long ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    std::ofstream(file) << ns << "\n";
}

int RunBare(const char* file) {
    // A plain software framebuffer, as the kit uses: the fastest way to a shown window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          320, 160, SDL_WINDOW_SHOWN);
    TTF_Font* font = TTF_OpenFont(SOUI::SRasterRenderFactory::DefaultFontFile(), 12);
    if (!window || !font)
        return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 255, 255));
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, kText, SDL_Color{0x33, 0x33, 0x33, 0xFF});
    SDL_Rect at{20, 70, 0, 0};
    SDL_BlitSurface(text, nullptr, surface, &at);
    SDL_UpdateWindowSurface(window);
    NoteShown(file);
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}

int RunClient(const char* file) {
    AppWindows windows;
    windows.runLoginDialog = [file](CKitSetup& kit) {
        kit.App().AddModalHook(SOUI::SModalInfo::kDialog,
                               [&kit, file](const SOUI::SModalInfo& info) -> INT_PTR {
                                   if (kit.Sdl())
                                       kit.Sdl()->Sync();  // painted and presented
                                   NoteShown(file);
                                   info.dialog->EndDialog(IDOK);
                                   return 0;
                               });
        return PlaceholderLoginDialog(kit);
    };
    AppEntryOptions options;
    options.display = KitSetupOptions::Display::kScreen;
    return RunApp({L"bench_startup"}, windows, options);
}

// One start of this program in the mode; the milliseconds from the start to the window
// shown, or a negative value when it failed.
double StartOnce(const char* mode, const fs::path& folder) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string note = (folder / "shown").string();
    fs::remove(note);
    const auto started = Clock::now();
    plat::ProcessId pid = 0;
    if (plat::StartProcess(plat::Utf8ToWide(self),
                           {plat::Utf8ToWide(self), plat::Utf8ToWide(mode), plat::Utf8ToWide(note)},
                           &pid) != 0)
        return -1;
    plat::DWORD code = 0;
    if (plat::WaitProcess(pid, plat::kInfinite, &code) != plat::kWaitObject0 || code != 0)
        return -1;
    long long shownNs = 0;
    std::ifstream(note) >> shownNs;
    if (shownNs == 0)
        return -1;
    return (shownNs -
            std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch())
                .count()) /
           1e6;
}

void BM_FirstWindow(benchmark::State& state) {
    // The client's program folder and simulation state: a folder of its own.
    const fs::path folder =
        fs::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path config = folder / "platform.json";
    std::ofstream(config) << "{\"simDir\": \"" << (folder / "state").string()
                          << "\", \"exePathOverride\": \"" << (folder / "Brimla").string() << "\"}";
    setenv("BRIMLA_PLATFORM", config.c_str(), 1);
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    double client = 0;
    double bare = 0;
    for (auto _ : state) {
        const double b = StartOnce("child-bare", folder);
        const double c = StartOnce("child-app", folder);
        if (b < 0 || c < 0) {
            state.SkipWithError("a child failed");
            break;
        }
        bare += b;
        client += c;
        state.SetIterationTime(c / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare > 0) {
        state.counters["client_ms"] = client / n;
        state.counters["bare_ms"] = bare / n;
        state.counters["client_over_bare"] = client / bare;
    }
    unsetenv("BRIMLA_PLATFORM");
    fs::remove_all(folder);
}
BENCHMARK(BM_FirstWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "child-bare")
        return RunBare(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "child-app")
        return RunClient(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
