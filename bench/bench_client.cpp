// Start-up and idle figures of the real client program (`brimla` from the build tree, run as a
// separate process) on an X server of the benchmark's own (Xvfb), against a devserver with the
// demo data set on 127.0.0.1. Every start gets a fresh program folder and simulation state,
// so each is a first start. Windows are timed from outside: shown = mapped and painted (see
// xvfb_display.h). The baseline, started in the same run and timed the same way, is
// bench_startup_bare: one SDL2 window with one line of text.
//
//   cmake --build --preset default --target bench_client
//   build/default/bench/bench_client                       (needs Xvfb and xdotool)
//   build/default/bench/bench_client --benchmark_filter=Idle
//
// BM_LoginDialogShown      process start to the login dialog shown; per iteration one baseline
//                          start and one client start; counters client_ms, bare_ms,
//                          client_over_bare (ratio of the summed times; aim: at most 1.5) and
//                          median_ratio (the median of each iteration's client over bare, which
//                          one start slowed by the machine's other work moves less).
// BM_MainWindowAfterLogin  the log-in button clicked (demo account typed in, through xdotool) to
//                          the main window shown; counters as above, over the same baseline.
//                          The click's time is taken before xdotool starts, so the few
//                          milliseconds xdotool needs count against the client; the watch for
//                          the window starts then, while xdotool still runs.
// BM_IdleLoggedIn          the logged-in client, after every window was opened once and
//                          closed or hidden again (every_window.h, through the client's UI
//                          driver channel) and its workers ended, left alone for 30 s with its
//                          notice poller and push channel running: cpu_percent (of one core,
//                          from the threads' scheduler times in ns; aim: under 0.1),
//                          cpu_percent_ticks (the same from /proc/<pid>/stat, 10 ms ticks),
//                          wakeups_per_s (the threads' context switches), threads, rss_mb at
//                          the end (aim: at most 40), peak_rss_mb, push_open (connections open)
//                          and notice_fetches (the poller's fetches since the start). Each
//                          thread's share goes to stderr. BENCH_IDLE_SECONDS=N makes the span
//                          N seconds (the client's pid goes to stderr when it starts).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client_driver.h"
#include "client_run.h"
#include "every_window.h"
#include "kit/sdl/sraster_render_target.h"
#include "support/devserver_fixture.h"
#include "xvfb_display.h"

namespace {

using bench::Clock;
using std::chrono::milliseconds;

// The windows' sizes (their layouts) and the login page's controls, from the window's corner:
// the page lies inside the 6 px shadow margin.
constexpr int kLoginWidth = 322;
constexpr int kLoginHeight = 422;
constexpr int kMainWidth = 350;
constexpr int kMainHeight = 550;
constexpr int kAccountX = 6 + 24 + 131, kAccountY = 6 + 174 + 18;
constexpr int kPasswordX = 6 + 24 + 131, kPasswordY = 6 + 222 + 18;
constexpr int kLoginButtonX = 6 + 24 + 131, kLoginButtonY = 6 + 306 + 20;
constexpr int kBareWidth = 320;
constexpr int kBareHeight = 160;

constexpr milliseconds kStartTimeout{60000};

// One X server and one devserver for the whole run.
struct World {
    bench::XvfbDisplay display{"/dev/null"};
    testsupport::DevServer dev;
};

World& TheWorld() {
    static World world;
    return world;
}

double Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0;
}

// One start of the baseline: its window shown, in milliseconds; negative when it failed.
double BareShownMs(bench::XvfbDisplay& display) {
    const std::string program = bench::BuiltProgram("bench_startup_bare");
    const std::string note = "/tmp/bench_client_bare_" + std::to_string(getpid());
    const Clock::time_point started = Clock::now();
    e2e::ChildProcess bare;
    if (!bench::StartOnDisplay(
            bare, display.Name(),
            {program, SOUI::SRasterRenderFactory::DefaultFontFile(), note, "hold"}))
        return -1;
    const auto shown = display.WaitShown(bare.pid(), kBareWidth, kBareHeight, {}, kStartTimeout);
    bare.Stop();
    std::remove(note.c_str());
    return shown ? Ms(shown->shown - started) : -1;
}

// The demo account typed into the shown login dialog; the time just before the log-in click.
Clock::time_point LogIn(bench::ClientRun& run, bench::XvfbDisplay& display,
                        const bench::ShownWindow& login) {
    // The start's update check ends with the overlay over the page gone.
    display.WaitSettled(login, milliseconds(500), kStartTimeout);
    run.Click(login.x + kAccountX, login.y + kAccountY);
    run.Type("demo");
    run.Click(login.x + kPasswordX, login.y + kPasswordY);
    run.Type("demo1234");
    run.Move(login.x + kLoginButtonX, login.y + kLoginButtonY);
    const Clock::time_point clicked = Clock::now();
    run.PressWithoutWaiting();
    return clicked;
}

// The client started, the login dialog shown and the demo account logged in: the main window
// and the time of the log-in click; nothing when a window did not come.
struct LoggedIn {
    bench::ShownWindow main;
    Clock::time_point clicked;
};

std::optional<LoggedIn> StartAndLogIn(bench::ClientRun& run, bench::XvfbDisplay& display) {
    run.Start();
    const auto login = display.WaitShown(run.Pid(), kLoginWidth, kLoginHeight, {}, kStartTimeout);
    if (!login)
        return std::nullopt;
    const Clock::time_point clicked = LogIn(run, display, *login);
    const auto main =
        display.WaitShown(run.Pid(), kMainWidth, kMainHeight, {login->id}, kStartTimeout);
    if (!main)
        return std::nullopt;
    return LoggedIn{*main, clicked};
}

// Per iteration one baseline start and one client start measured by `measure` (milliseconds,
// negative when a window did not come); counters client_ms, bare_ms, client_over_bare (the
// ratio of the summed times) and median_ratio (the median of the iterations' ratios).
void RatioToBare(benchmark::State& state,
                 const std::function<double(World&, bench::ClientRun&)>& measure) {
    World& world = TheWorld();
    double client = 0;
    double bare = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double b = BareShownMs(world.display);
        bench::ClientRun run(world.display.Name(), world.dev.iniPath());
        const double c = measure(world, run);
        if (b < 0 || c < 0) {
            state.SkipWithError("a window was not shown");
            break;
        }
        bare += b;
        client += c;
        if (b > 0)
            ratios.push_back(c / b);
        state.SetIterationTime(c / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && bare > 0) {
        state.counters["client_ms"] = client / n;
        state.counters["bare_ms"] = bare / n;
        state.counters["client_over_bare"] = client / bare;
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const size_t half = ratios.size() / 2;
        state.counters["median_ratio"] =
            ratios.size() % 2 != 0 ? ratios[half] : (ratios[half - 1] + ratios[half]) / 2;
    }
}

void BM_LoginDialogShown(benchmark::State& state) {
    RatioToBare(state, [](World& world, bench::ClientRun& run) {
        const Clock::time_point started = run.Start();
        const auto login =
            world.display.WaitShown(run.Pid(), kLoginWidth, kLoginHeight, {}, kStartTimeout);
        return login ? Ms(login->shown - started) : -1;
    });
}
BENCHMARK(BM_LoginDialogShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MainWindowAfterLogin(benchmark::State& state) {
    RatioToBare(state, [](World& world, bench::ClientRun& run) {
        const std::optional<LoggedIn> in = StartAndLogIn(run, world.display);
        return in ? Ms(in->main.shown - in->clicked) : -1;
    });
}
BENCHMARK(BM_MainWindowAfterLogin)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Waits until the client's thread count has not changed for `steady`; false after `timeout`.
bool WaitThreadsSteady(const bench::ClientRun& run, milliseconds steady, milliseconds timeout) {
    const Clock::time_point end = Clock::now() + timeout;
    int threads = run.Threads();
    Clock::time_point since = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(20));
        const int now = run.Threads();
        if (now != threads) {
            threads = now;
            since = Clock::now();
        } else if (Clock::now() - since >= steady) {
            return true;
        }
    }
    return false;
}

// The threads' CPU time and switches over the idle span, busiest first, to stderr.
void PrintThreads(const std::vector<bench::ThreadFigures>& before,
                  const std::vector<bench::ThreadFigures>& after, double wall) {
    std::vector<std::pair<bench::ThreadFigures, bench::ThreadFigures>> spans;
    for (const bench::ThreadFigures& a : after)
        for (const bench::ThreadFigures& b : before)
            if (a.tid == b.tid)
                spans.emplace_back(b, a);
    std::sort(spans.begin(), spans.end(), [](const auto& x, const auto& y) {
        return y.second.cpuNs - y.first.cpuNs < x.second.cpuNs - x.first.cpuNs;
    });
    std::fprintf(stderr, "idle threads: tid name cpu_ms wakeups_per_s\n");
    for (const auto& [b, a] : spans)
        std::fprintf(stderr, "  %d %s %.2f %.2f\n", a.tid, a.name.c_str(),
                     static_cast<double>(a.cpuNs - b.cpuNs) / 1e6,
                     static_cast<double>(a.switches - b.switches) / wall);
}

void BM_IdleLoggedIn(benchmark::State& state) {
    World& world = TheWorld();
    // BENCH_IDLE_SECONDS: a longer span, to look at the idle client with other tools meanwhile.
    const char* seconds = std::getenv("BENCH_IDLE_SECONDS");
    const auto idle =
        std::chrono::seconds(seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 30);
    for (auto _ : state) {
        devserver::PushServer& push = world.dev->Push();
        const int accepted = push.Accepted();
        bench::ClientRun run(world.display.Name(), world.dev.iniPath(), true);
        const std::optional<LoggedIn> in = StartAndLogIn(run, world.display);
        if (!in || !push.WaitForAccepted(accepted + 1, std::chrono::seconds(30)) ||
            !push.WaitForOpen(1, std::chrono::seconds(30))) {
            state.SkipWithError("not logged in with the push channel open");
            break;
        }
        bench::ClientDriver driver;
        if (!driver.Connect(run.ChannelPath(), kStartTimeout)) {
            state.SkipWithError("the client's driver channel did not come");
            break;
        }
        const std::string failed = bench::OpenEveryWindow(run, driver, push);
        if (!failed.empty()) {
            state.SkipWithError(("a window's step failed: " + failed).c_str());
            break;
        }
        driver.Close();
        // The work the windows started over first: the screen settled, and their workers
        // (node lists, latency tests, the stopped connection's) ended.
        world.display.WaitSettled(in->main, milliseconds(2000), kStartTimeout);
        if (!WaitThreadsSteady(run, milliseconds(5000), kStartTimeout)) {
            state.SkipWithError("the windows' workers did not end");
            break;
        }
        const int threads = run.Threads();
        const std::vector<bench::ThreadFigures> before = run.ThreadsNow();
        const double beforeTicks = run.CpuSeconds();
        const Clock::time_point from = Clock::now();
        std::fprintf(stderr, "idle from now: pid %d\n", static_cast<int>(run.Pid()));
        std::this_thread::sleep_for(idle);
        const std::vector<bench::ThreadFigures> after = run.ThreadsNow();
        const double cpuTicks = run.CpuSeconds() - beforeTicks;
        const double wall = std::chrono::duration<double>(Clock::now() - from).count();
        double cpuNs = 0;
        double switches = 0;
        for (const bench::ThreadFigures& a : after)
            for (const bench::ThreadFigures& b : before)
                if (a.tid == b.tid) {
                    cpuNs += static_cast<double>(a.cpuNs - b.cpuNs);
                    switches += static_cast<double>(a.switches - b.switches);
                }
        PrintThreads(before, after, wall);
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = 100.0 * cpuNs / 1e9 / wall;
        state.counters["cpu_percent_ticks"] = 100.0 * cpuTicks / wall;
        state.counters["wakeups_per_s"] = switches / wall;
        state.counters["threads"] = threads;
        if (run.Threads() != threads)
            state.SkipWithError("threads came or went while idle: cpu_percent undercounts");
        state.counters["rss_mb"] = run.ResidentKb() / 1024.0;
        state.counters["peak_rss_mb"] = run.PeakResidentKb() / 1024.0;
        state.counters["push_open"] = push.OpenConnections();
        state.counters["notice_fetches"] =
            static_cast<double>(world.dev->Log().To("/api/notice/notice").size());
    }
}
BENCHMARK(BM_IdleLoggedIn)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
