// The program's entry, run as a separate process (this test binary again, as the disabled case
// ShellChild.DISABLED_Run, in a program folder of its own): the log lines, the single
// instance, the crash reporter, the teardown with workers running, and the exit's bound from
// the main window to the end of the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/encoded_ini_file.h"
#include "common/service_settings.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/exit_deadline.h"
#include "core/saved_password.h"
#include "kit/sui_driver.h"
#include "kit/win_api.h"
#include "platform/config.h"
#include "platform/process.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/core_harness.h"
#include "support/devserver_fixture.h"
#include "support/lock_probe.h"
#include "support/own_arguments.h"
#include "support/real_time.h"
#include "support/temp_dir.h"
#include "ui/shell/app/app_entry.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/main/main_dlg.h"

namespace {

namespace fs = std::filesystem;

constexpr char kModeVariable[] = "BRIMLA_SHELL_CHILD";
constexpr char kDirVariable[] = "BRIMLA_SHELL_DIR";
constexpr char kChildTest[] = "ShellChild.DISABLED_Run";

std::string ChildDir() {
    const char* dir = std::getenv(kDirVariable);
    return dir ? dir : "";
}

void Append(const std::string& file, const std::string& line) {
    std::ofstream(ChildDir() + "/" + file, std::ios::app) << line << "\n";
}

bool Exists(const std::string& file) {
    return fs::exists(ChildDir() + "/" + file);
}

// Real time: the children are processes starting up (slow under a sanitizer).
constexpr int kProcessWaitMs = 60000;

// --- The child ------------------------------------------------------------------------------

// A main window that ends the loop with 7 as soon as it is initialised.
class QuitOnInit : public SOUI::SHostWnd {
public:
    QuitOnInit() : SHostWnd(L"LAYOUT:XML_TIPBOX") {}
    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) override {
        if (msg == WM_INITDIALOG) {
            Append("main.txt", std::string("init ") + (IsWindowVisible() ? "shown" : "hidden"));
            PostQuitMessage(7);
        }
        return FALSE;
    }
};

// The simulated machine's Ethernet adapter and routes of the controller's tests.
struct SimulatedMachine : testsupport::CoreTest {
    using CoreTest::BaseRoutes;
    using CoreTest::EthernetAdapter;
    using CoreTest::kEthIndex;
};

// The road of "main-exit": logged in as the demo user with the log-in's routes added, the real
// main window; once it runs, a dial longer than the test, a worker that never returns, and the
// user's exit ("exit.txt" holds the steady clock's count of that moment).
void MainExitRoad(AppWindows& windows) {
    plat::sim::iphlp::SetAdapters({SimulatedMachine::EthernetAdapter()});
    plat::sim::iphlp::SetBaseRoutes(SimulatedMachine::BaseRoutes());
    plat::sim::ras::SetDialDelay(6000000);
    windows.runLoginDialog = [](CKitSetup&) {
        CClientCore* core = CClientFacade::GetInstance()->GetCore();
        g_strUserName = L"demo";
        AccountInfo account;
        account.name = L"demo";
        account.password = L"demo1234";
        core->Login(account);
        while (core->IsLoginRunning())
            plat::Sleep(10);
        if (core->GetLoginResult() != LOGIN_RESULT_OK ||
            core->AddRoutesThroughAdapter(SimulatedMachine::kEthIndex, 1) != 1)
            return INT_PTR{2};
        return INT_PTR{1};
    };
    windows.runMainWindow = [](SOUI::SApplication& app) {
        CClientCore* core = CClientFacade::GetInstance()->GetCore();
        core->SetConnectNodeSource(
            [node = testsupport::DemoConnectNode()] { return std::optional<ProxyNode>(node); });
        std::thread user([core] {
            while (!core->Views().Get(ViewSlot::kMain))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            core->StartConnect();
            for (;;) {
                const auto tunnels = plat::sim::ras::List();
                if (!tunnels.empty() && tunnels.front().state == "dialling")
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            core->StartWorker(L"StuckWorker", [] { plat::Sleep(plat::kInfinite); });
            Append("exit.txt",
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
            CClientFacade::GetInstance()->ExitApp();
        });
        user.detach();  // the process ends under it
        CMainDlg main;
        return RunMainWindowLoop(main, app);
    };
}

// Modes: "plain" (no windows), "hold" (a login dialog that stays until the file "stop"
// appears), "crash" (the login dialog crashes), "workers" (the login dialog leaves workers
// running), "main-exit" (MainExitRoad). Every message box shown before the kit's set-up is
// answered and written to "boxes.txt" as "caption|text".
TEST(ShellChild, DISABLED_Run) {
    const char* mode = std::getenv(kModeVariable);
    if (!mode || ChildDir().empty())
        GTEST_SKIP() << "run by the AppEntry tests only";
    const std::string kind = mode;
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    SOUI::SUiDriver::OnNextStandaloneMessageBox(
        [](const SOUI::SStringW& text, const SOUI::SStringW& caption) {
            Append("boxes.txt", plat::WideToUtf8(caption.str() + L"|" + text.str()));
            return IDOK;
        });

    AppWindows windows;
    windows.runMainWindow = [](SOUI::SApplication& app) {
        QuitOnInit main;
        const int code = RunMainWindowLoop(main, app);
        Append("main.txt", "shown " + std::to_string(main.IsWindowVisible() ? 1 : 0));
        return code;
    };
    windows.destroyLoginDialog = [] { Append("main.txt", "login dialog destroyed"); };
    if (kind == "login-ok") {
        windows.runLoginDialog = [](CKitSetup&) { return INT_PTR{1}; };
    } else if (kind.rfind("hold", 0) == 0) {
        // A window kept hidden, its handle stored as the login dialog's; when the file "stop"
        // appears: "window.txt" says whether it shows, is topmost, was raised. "hold-2" uses
        // "ready-2", "stop-2" and "window-2.txt", for a second client beside the first.
        const std::string tag = kind.substr(4);
        windows.runLoginDialog = [tag](CKitSetup& kit) {
            CTipBox box(TIPBOX_MESSAGE, L"hold");
            const HWND hwnd = box.Create(0);
            CClientFacade::GetInstance()->WriteMainWindowHandle(hwnd);
            Append("ready" + tag, std::to_string(hwnd));
            SOUI::SUiDriver(kit.App()).PumpUntil([&tag] { return Exists("stop" + tag); }, 60000);
            Append("window" + tag + ".txt", std::to_string(box.IsWindowVisible() ? 1 : 0) + " " +
                                                std::to_string(box.IsTopmost() ? 1 : 0) + " " +
                                                std::to_string(box.GetRaiseRequests() > 0 ? 1 : 0));
            box.DestroyWindow();
            return INT_PTR{2};
        };
    } else if (kind == "crash") {
        windows.runLoginDialog = [](CKitSetup&) -> INT_PTR {
            volatile uintptr_t address = 16;  // opaque to the compiler
            *reinterpret_cast<volatile int*>(address) = 1;
            return 2;
        };
    } else if (kind == "workers") {
        windows.runLoginDialog = [](CKitSetup&) {
            CClientCore* core = CClientFacade::GetInstance()->GetCore();
            core->StartNoticeThread();
            for (int i = 0; i < 3; ++i) {
                core->StartWorker([core] {
                    while (!core->m_bQuitting)
                        core->NotifyConnectionEvent(22, 0);
                    return plat::DWORD{0};
                });
            }
            return INT_PTR{2};
        };
    } else if (kind == "main-exit") {
        MainExitRoad(windows);
    }
    AppEntryOptions options;
    options.display = KitSetupOptions::Display::kHeadless;
    const int code = RunApp(testsupport::OwnArguments(), windows, options);
    if (kind == "probe") {
        // What the run left in this process: its threads, and whether the keyring's library
        // was loaded.
        size_t threads = 0;
        for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
            ++threads;
        std::ifstream maps("/proc/self/maps");
        const std::string mapped((std::istreambuf_iterator<char>(maps)),
                                 std::istreambuf_iterator<char>());
        Append("probe.txt", "threads " + std::to_string(threads) + " keyring " +
                                (mapped.find("libsecret") != std::string::npos ? "1" : "0"));
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

// --- The parent -----------------------------------------------------------------------------

class AppEntry : public ::testing::Test {
protected:
    void SetUp() override {
        self = fs::read_symlink("/proc/self/exe").string();
        fs::create_symlink(self, dir.file("Brimla"));
        fs::copy_file(dev.iniPath(), dir.file("service.ini"));
        std::ofstream(dir.file("platform.json"))
            << "{\"simDir\": \"" << dir.file("state") << "\", \"exePathOverride\": \""
            << dir.file("Brimla") << "\", \"timeScale\": 0.1}";
    }

    // Starts the child in the mode with the argument vector (empty: the test binary's path).
    plat::ProcessId Start(const char* mode, std::vector<std::wstring> args = {}) {
        if (args.empty())
            args.push_back(plat::Utf8ToWide(self));
        setenv(kModeVariable, mode, 1);
        setenv(kDirVariable, dir.path().c_str(), 1);
        setenv("BRIMLA_PLATFORM", dir.file("platform.json").c_str(), 1);
        setenv("GTEST_FILTER", kChildTest, 1);
        setenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1", 1);
        plat::ProcessId pid = 0;
        const plat::DWORD started = plat::StartProcess(plat::Utf8ToWide(self), args, &pid);
        for (const char* name : {kModeVariable, kDirVariable, "BRIMLA_PLATFORM", "GTEST_FILTER",
                                 "GTEST_ALSO_RUN_DISABLED_TESTS"})
            unsetenv(name);
        EXPECT_EQ(started, 0u);
        return pid;
    }

    // The child's exit code; a child still running after the bound is killed and fails the test.
    static plat::DWORD Finish(plat::ProcessId pid) {
        plat::DWORD code = 0xFFFF;
        const plat::DWORD bound = testsupport::RealMs(2 * kProcessWaitMs);
        if (plat::WaitProcess(pid, bound, &code) != plat::kWaitObject0) {
            ADD_FAILURE() << "child " << pid << " still runs after " << 2 * kProcessWaitMs
                          << " ms: killed";
            kill(static_cast<pid_t>(pid), SIGKILL);
            plat::WaitProcess(pid, plat::kInfinite, &code);
        }
        return code;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(dir.file(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every line of the program's logs.
    std::string Log() const {
        std::string all;
        if (fs::is_directory(dir.file("log"))) {
            for (const auto& entry : fs::directory_iterator(dir.file("log"))) {
                if (entry.path().extension() == ".log")
                    all += Read("log/" + entry.path().filename().string());
            }
        }
        return all;
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // True while another process owns the program's single-instance name (its lock file is
    // locked); the probe lets it go at once.
    bool NameHeldByAnother() const {
        return testsupport::LockFileHeld(dir.file("state") + "/locks/" +
                                         plat::WideToUtf8(kSingleInstanceName) + ".lock");
    }

    testsupport::DevServer dev;
    testsupport::TempDir dir;
    std::string self;
};

const std::string kStartLine = "----------------------------------------------程序开启";
const std::string kReadyLine = "资源初始化完成";

TEST_F(AppEntry, OnlyALogInOpensTheMainWindowWhoseLoopGivesTheExitCode) {
    EXPECT_EQ(Finish(Start("plain")), 0u) << "no log-in: the program ends with 0";
    EXPECT_EQ(Read("main.txt"), "login dialog destroyed\n");
    std::filesystem::remove(dir.file("main.txt"));
    EXPECT_EQ(Finish(Start("login-ok", {L"change"})), 7u);
    EXPECT_EQ(Read("main.txt"), "init hidden\nshown 1\nlogin dialog destroyed\n");
}

TEST_F(AppEntry, LogOpensWithTheStartLineAndTheSetUpLineFollowsTheKit) {
    EXPECT_EQ(Finish(Start("plain")), 0u);
    const std::string log = Log();
    const size_t start = log.find(kStartLine);
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_EQ(log.find(kStartLine.substr(1)), start + 1) << "exactly 46 hyphens";
    EXPECT_EQ(log[start - 1], ' ');
    const size_t ready = log.find(kReadyLine);
    ASSERT_NE(ready, std::string::npos) << log;
    EXPECT_LT(start, ready);
}

TEST_F(AppEntry, ASecondStartEndsWith0AndOnlyChangeStartsAnyway) {
    const plat::ProcessId first = Start("hold");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return fs::exists(dir.file("ready")); }, kProcessWaitMs));
    ASSERT_EQ(Count(Log(), kStartLine), 1u);

    // No stored handle ("0"): the notice, nothing else, no log line.
    std::ofstream(dir.file("config.dat")) << "[LOGIN]\nH=0\n";
    EXPECT_EQ(Finish(Start("plain")), 0u);
    EXPECT_EQ(Read("boxes.txt"), "提示|程序已经运行!\n");
    EXPECT_EQ(Count(Log(), kStartLine), 1u);

    // A stale handle: ended silently.
    std::ofstream(dir.file("config.dat")) << "[LOGIN]\nH=4242\n";
    EXPECT_EQ(Finish(Start("plain")), 0u);
    EXPECT_EQ(Read("boxes.txt"), "提示|程序已经运行!\n") << "no second notice";
    EXPECT_EQ(Count(Log(), kStartLine), 1u);

    // Only the whole command line "change" is a restart.
    for (const wchar_t* line : {L"Change", L" change"}) {
        EXPECT_EQ(Finish(Start("plain", {line})), 0u);
        EXPECT_EQ(Count(Log(), kStartLine), 1u);
    }
    EXPECT_EQ(Finish(Start("plain", {plat::Utf8ToWide(self), L"change"})), 0u);
    EXPECT_EQ(Count(Log(), kStartLine), 1u) << "the program path in front: not a restart";

    std::ofstream(dir.file("stop")) << "1";
    EXPECT_EQ(Finish(first), 0u);
    EXPECT_EQ(Read("window.txt"), "0 0 0\n") << "nothing brought the first one forward";
}

// A restart starts while the old client still runs, waits for it to end and owns the name
// then: a later start is refused and brings the restarted client forward.
TEST_F(AppEntry, ARestartedClientKeepsTheSingleInstance) {
    const plat::ProcessId first = Start("hold");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return fs::exists(dir.file("ready")); }, kProcessWaitMs));
    const plat::ProcessId restarted = Start("hold-2", {L"change"});
    // It waits for the old one to end, with nothing set up meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(dir.file("ready-2")));
    EXPECT_EQ(Count(Log(), kStartLine), 1u);

    // The old client ends; its name passes to the restarted one at once.
    std::ofstream(dir.file("stop")) << "1";
    EXPECT_EQ(Finish(first), 0u);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return fs::exists(dir.file("ready-2")); }, kProcessWaitMs));
    EXPECT_TRUE(NameHeldByAnother());
    EXPECT_EQ(Count(Log(), kStartLine), 2u);

    EXPECT_EQ(Finish(Start("plain")), 0u);
    EXPECT_EQ(Count(Log(), kStartLine), 2u) << "the third start is refused";
    EXPECT_FALSE(fs::exists(dir.file("boxes.txt")));
    std::ofstream(dir.file("stop-2")) << "1";
    EXPECT_EQ(Finish(restarted), 0u);
    EXPECT_EQ(Read("window-2.txt"), "1 0 1\n") << "the restarted client was brought forward";

    // Gone too, the name is free again.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !NameHeldByAnother(); }, kProcessWaitMs));
}

// A refused start reads no saved account: it rewrites no user.ini, asks no keyring and leaves
// no thread behind. Once it is the one client, the same start does all three.
TEST_F(AppEntry, ARefusedStartTouchesNeitherTheSavedAccountsNorTheKeyring) {
    // user.ini of the program folder.
    auto writeStore = [this](const std::string& section, const std::string& key,
                             const std::wstring& value) {
        const plat::PlatformConfig saved = plat::Config();
        plat::PlatformConfig config = saved;
        config.exePathOverride = dir.file("Brimla");
        plat::SetConfig(config);
        CEncodedIniFile(L"user.ini", GetServiceSettings().storeKey).Write(value, section, key);
        plat::SetConfig(saved);
    };
    // A password in the clear as an earlier version wrote it (a load seals it at once), and
    // one sealed with the desktop's keyring.
    writeStore("LOGIN", "USERS", L"ann|bob|");
    writeStore("bob", "PASS", L"bob-pass");
    writeStore("bob", "BPASS", L"1");
    writeStore("ann", "PASS", std::wstring(kSealedPasswordMarker) + L"03" + std::wstring(56, L'0'));
    writeStore("ann", "BPASS", L"1");
    const std::string userIni = Read("user.ini");
    ASSERT_FALSE(userIni.empty());
    // A session bus named (nobody answers there): a load would go to the keyring.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);

    const plat::ProcessId first = Start("hold");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return fs::exists(dir.file("ready")); }, kProcessWaitMs));
    EXPECT_NE(Read("user.ini"), userIni) << "the one client's load seals the clear password";
    // Another one in the clear, which a load would seal at once.
    writeStore("bob", "PASS", L"bob-pass");
    const std::string afterFirst = Read("user.ini");

    EXPECT_EQ(Finish(Start("probe")), 0u);
    EXPECT_EQ(Read("probe.txt"), "threads 1 keyring 0\n");
    EXPECT_EQ(Read("user.ini"), afterFirst);
    EXPECT_EQ(Count(Log(), kStartLine), 1u);

    std::ofstream(dir.file("stop")) << "1";
    EXPECT_EQ(Finish(first), 0u);
    // The same start, now the one client, loads them.
    fs::remove(dir.file("probe.txt"));
    EXPECT_EQ(Finish(Start("probe")), 0u);
    EXPECT_NE(Read("probe.txt").find("keyring 1"), std::string::npos) << Read("probe.txt");

    if (bus)
        setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(AppEntry, ASecondStartBringsTheRunningClientsWindowForward) {
    const plat::ProcessId first = Start("hold");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return fs::exists(dir.file("ready")); }, kProcessWaitMs));
    // The running client stored its window's handle, as its login dialog does.
    ASSERT_NE(Read("config.dat").find("H="), std::string::npos);
    EXPECT_EQ(Finish(Start("plain")), 0u);
    EXPECT_FALSE(fs::exists(dir.file("boxes.txt")));
    EXPECT_EQ(Count(Log(), kStartLine), 1u) << "the second start writes no log line";
    std::ofstream(dir.file("stop")) << "1";
    EXPECT_EQ(Finish(first), 0u);
    EXPECT_EQ(Read("window.txt"), "1 0 1\n") << "shown, raised, not left topmost";
}

TEST_F(AppEntry, ACrashIsReportedAtOnceByTheReporterWhichShowsTheCrashMessage) {
    EXPECT_EQ(Finish(Start("crash")), 128u + SIGSEGV);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !dev->State().ErrorReports().empty(); },
                                       kProcessWaitMs))
        << "the report reaches the service without another start";
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].errorCode, 10);
    EXPECT_EQ(reports[0].errorMsg.substr(reports[0].errorMsg.size() - 4), ".dmp");
    // The reporter makes the file before it writes the line: wait for the whole line.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::string boxes = Read("boxes.txt");
            return !boxes.empty() && boxes.back() == '\n';
        },
        kProcessWaitMs));
    EXPECT_EQ(Read("boxes.txt"),
              "信息提示|棱枫代理遇到一些不能解决的问题，请重启或联系客服,谢谢 (错误码:20)\n");
}

// The whole road of an exit in a program of its own, from the user's exit in the main window
// during a long dial to the end of the process, with a worker that never returns: the process
// ends within the exit's bound, the dial hung up, the log-in's routes deleted and the worker
// named in the log.
TEST_F(AppEntry, AnExitEndsTheProcessInTimeWhateverAWorkerDoes) {
    std::ofstream(dir.file("brimla.dat"), std::ios::binary) << testsupport::SampleIpDatabase();
    const plat::ProcessId pid = Start("main-exit");
    const plat::DWORD code = Finish(pid);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(code, 0u) << Log();
    const std::string stamp = Read("exit.txt");
    ASSERT_FALSE(stamp.empty()) << Log();
    const std::chrono::steady_clock::time_point exited{
        std::chrono::steady_clock::duration(std::stoll(stamp))};
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - exited);
    RecordProperty("exit_to_end_ms", static_cast<int>(took.count()));
    EXPECT_LT(took, CExitDeadline::kBound);
    EXPECT_NE(Log().find("退出时仍在运行的线程：StuckWorker"), std::string::npos) << Log();

    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig config = saved;
    config.simDir = dir.file("state");
    plat::SetConfig(config);
    EXPECT_TRUE(plat::sim::ras::List().empty());
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    plat::SetConfig(saved);
}

TEST_F(AppEntry, TeardownStopsTheWorkersThatStillRun) {
    EXPECT_EQ(Finish(Start("workers")), 0u);
    EXPECT_NE(Log().find(kReadyLine), std::string::npos);
}

}  // namespace
