// The crash guard, with child processes that crash: the test binary runs itself with the
// disabled case CrashGuardChild.DISABLED_Crash, told what to do through the environment.
#include "common/crash_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/crash_guard_files.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/logger.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "support/child_wait.h"
#include "support/real_time.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDirVariable[] = "BRIMLA_CRASH_TEST_DIR";
constexpr char kKindVariable[] = "BRIMLA_CRASH_TEST_KIND";

// The program's folder, with its own state folder (and so its own single-instance names).
void SetProgramFolder(const std::string& folder) {
    plat::PlatformConfig config = plat::Config();
    config.exePathOverride = folder + "/Brimla";
    config.simDir = folder + "/.platform-sim";
    plat::SetConfig(config);
}

// --- The child ------------------------------------------------------------------------

void RecordThread(const std::string& dir) {
    std::ofstream out(dir + "/child.txt");
    out << plat::CurrentTid() << "\n";
}

// Waits until the handler of `sig` is no longer `other`: the guard has put its own back.
bool WaitForGuardHandler(int sig, void (*other)(int)) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        struct sigaction now = {};
        sigaction(sig, nullptr, &now);
        if (now.sa_handler != other)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(CrashGuardChild, DISABLED_Crash) {
    const char* dir = std::getenv(kDirVariable);
    const char* kind = std::getenv(kKindVariable);
    if (!dir || !kind)
        GTEST_SKIP() << "run by CrashGuard tests only";
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    SetProgramFolder(dir);
    const std::string folder = dir;
    const std::string what = kind;

    CCrashGuard guard;
    ASSERT_TRUE(guard.IsInstalled());
    if (what == "segv-worker") {
        std::thread worker([folder] {
            RecordThread(folder);
            volatile uintptr_t address = 16;  // opaque to the compiler
            *reinterpret_cast<volatile int*>(address) = 1;
        });
        worker.join();
    } else if (what == "abort") {
        RecordThread(folder);
        std::abort();
    } else if (what == "segv-after-other-handler") {
        // Another component's handler, set after the guard, which would end without a dump.
        struct sigaction other = {};
        other.sa_handler = [](int) { _exit(42); };
        sigemptyset(&other.sa_mask);
        ASSERT_EQ(sigaction(SIGSEGV, &other, nullptr), 0);
        ASSERT_TRUE(WaitForGuardHandler(SIGSEGV, other.sa_handler));
        RecordThread(folder);
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
    } else if (what == "exception-worker") {
        std::thread worker([folder] {
            RecordThread(folder);
            throw std::runtime_error("nothing catches this");
        });
        worker.join();
    }
    FAIL() << "still running after " << what;
}

// --- The parent -----------------------------------------------------------------------

struct ChildResult {
    plat::ProcessId pid = 0;
    plat::DWORD exitCode = 0;
    std::string tid;
};

ChildResult RunCrashingChild(const std::string& dir, const char* kind) {
    ChildResult result;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::wstring program(self.begin(), self.end());
    setenv(kDirVariable, dir.c_str(), 1);
    setenv(kKindVariable, kind, 1);
    const plat::DWORD started =
        plat::StartProcess(program,
                           {program, L"--gtest_filter=CrashGuardChild.DISABLED_Crash",
                            L"--gtest_also_run_disabled_tests"},
                           &result.pid);
    unsetenv(kDirVariable);
    unsetenv(kKindVariable);
    EXPECT_EQ(started, 0u);
    EXPECT_TRUE(testsupport::FinishChild(result.pid, &result.exitCode));
    std::ifstream in(dir + "/child.txt");
    std::getline(in, result.tid);
    return result;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CrashGuard, ACrashLeavesADumpNamedAfterTimeProcessAndThread) {
    struct Case {
        const char* kind;
        int signal;
        bool onWorker;
    };
    const Case cases[] = {
        {"segv-worker", SIGSEGV, true},
        {"abort", SIGABRT, false},
        {"exception-worker", SIGABRT, true},  // an exception nothing catches
        {"segv-after-other-handler", SIGSEGV, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testsupport::TempDir dir;
        const std::string log = dir.file("log");
        ASSERT_FALSE(fs::exists(log));  // the guard makes the folder

        const std::time_t before = std::time(nullptr);
        const ChildResult child = RunCrashingChild(dir.path().string(), c.kind);
        EXPECT_EQ(child.exitCode, static_cast<plat::DWORD>(128 + c.signal));
        ASSERT_FALSE(child.tid.empty());
        EXPECT_EQ(std::to_string(child.pid) != child.tid, c.onWorker);

        const std::vector<std::string> names = Names(log);
        ASSERT_EQ(names.size(), 2u);
        const std::regex pattern("v1\\.0\\.3\\.0-(\\d{8}-\\d{6})-" + std::to_string(child.pid) +
                                 "-" + child.tid + "\\.dmp");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(names[0], match, pattern)) << names[0];
        EXPECT_EQ(names[1], names[0] + ".pending");

        // The name carries the local time of the crash.
        std::tm stamp = {};
        ASSERT_TRUE(strptime(match[1].str().c_str(), "%Y%m%d-%H%M%S", &stamp));
        stamp.tm_isdst = -1;
        const std::time_t named = std::mktime(&stamp);
        EXPECT_GE(named, before - 2);
        EXPECT_LE(named, std::time(nullptr) + 2);

        const std::string dump = ReadText(log + "/" + names[0]);
        EXPECT_NE(dump.find("signal: " + std::to_string(c.signal)), std::string::npos) << dump;
        EXPECT_NE(dump.find("thread: " + child.tid + "\n"), std::string::npos);
        EXPECT_NE(dump.find("backtrace:\n"), std::string::npos);
        EXPECT_NE(dump.find("maps:\n"), std::string::npos);
        // Where it crashed, never what it held: no data registers, no memory.
        EXPECT_EQ(dump.find("rax="), std::string::npos);
        EXPECT_EQ(dump.find("rdi="), std::string::npos);
    }
}

class CrashReports : public ::testing::Test {
protected:
    void SetUp() override { m_saved = plat::Config(); }
    void TearDown() override {
        SetCrashReportHook(nullptr);
        plat::SetConfig(m_saved);
    }

    struct Call {
        int code;
        std::wstring message;
        std::wstring memo;
    };

    void Hook(bool sent) {
        SetCrashReportHook(
            [this, sent](int code, const SOUI::SStringW& message, const SOUI::SStringW& memo) {
                m_calls.push_back({code, message.str(), memo.str()});
                return sent;
            });
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
    std::vector<Call> m_calls;
};

TEST_F(CrashReports, ACrashIsLoggedAndReportedOnceAtTheNextStart) {
    RunCrashingChild(m_dir.path().string(), "segv-worker");
    const std::string log = m_dir.file("log");
    std::vector<std::string> names = Names(log);
    ASSERT_EQ(names.size(), 2u);
    const std::string dump = names[0];
    const std::wstring dumpName(dump.begin(), dump.end());

    SetProgramFolder(m_dir.path().string());  // the next start of the same program
    plat::LogCapture capture;
    EXPECT_EQ(ReportPendingCrashes(), 0);  // no reporter yet: kept
    EXPECT_EQ(Names(log).size(), 2u);

    Hook(false);  // the report does not reach the service: kept for later
    EXPECT_EQ(ReportPendingCrashes(), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(Names(log).size(), 2u);

    Hook(true);
    EXPECT_EQ(ReportPendingCrashes(), 1);
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].code, 10);
    EXPECT_EQ(m_calls[1].message, dumpName);
    EXPECT_EQ(m_calls[1].memo, L"");
    EXPECT_EQ(Names(log), std::vector<std::string>{dump});  // the dump stays

    bool logged = false;
    for (const plat::LogRecord& record : capture.Records())
        logged |= record.level == plat::LogLevel::kFatal && record.text == dumpName;
    EXPECT_TRUE(logged);

    EXPECT_EQ(ReportPendingCrashes(), 0);  // reported once only
    EXPECT_EQ(m_calls.size(), 2u);
}

TEST_F(CrashReports, TheReporterSendsOnlyAPendingCrashOfThisProgram) {
    SetProgramFolder(m_dir.path().string());
    const std::string log = m_dir.file("log");
    fs::create_directories(log);
    const std::string dump = "v1.0.3.0-20260101-101010-42-43.dmp";
    std::ofstream(log + "/" + dump) << "dump";
    std::ofstream(log + "/" + dump + ".pending");
    std::ofstream(m_dir.file("other.dmp")) << "dump";
    const std::wstring dumpPath =
        plat::fs::ExeDir() + L"log/" + std::wstring(dump.begin(), dump.end());

    EXPECT_FALSE(ReportCrashNow(dumpPath));  // no hook: nothing is claimed
    Hook(true);
    // Only the file name counts, and only with its marker in the log folder.
    EXPECT_FALSE(ReportCrashNow(plat::fs::ExeDir() + L"other.dmp"));
    EXPECT_FALSE(ReportCrashNow(plat::fs::ExeDir() + L"log/v1.dmp.pending"));
    EXPECT_FALSE(ReportCrashNow(L""));
    EXPECT_TRUE(m_calls.empty());

    Hook(false);  // the service is not reached: left for the next start
    EXPECT_FALSE(ReportCrashNow(dumpPath));
    EXPECT_EQ(Names(log), (std::vector<std::string>{dump, dump + ".pending"}));

    Hook(true);
    EXPECT_TRUE(ReportCrashNow(L"/elsewhere/" + dumpPath.substr(dumpPath.rfind(L'/') + 1)));
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].code, 10);
    EXPECT_EQ(m_calls[1].message, std::wstring(dump.begin(), dump.end()));
    EXPECT_EQ(Names(log), std::vector<std::string>{dump});
    EXPECT_FALSE(ReportCrashNow(dumpPath));  // once only
    EXPECT_EQ(ReportPendingCrashes(), 0);
}

TEST_F(CrashReports, AReportLeftWhileSendingIsSentAgainOnceItsReporterIsGone) {
    SetProgramFolder(m_dir.path().string());
    const std::string log = m_dir.file("log");
    fs::create_directories(log);
    const std::string dump = "v1.0.3.0-20260101-101010-42-43.dmp";
    const std::wstring dumpName(dump.begin(), dump.end());
    std::ofstream(log + "/" + dump) << "dump";
    std::ofstream(log + "/" + dump + ".sending");
    Hook(true);

    // Its reporter still sends it: left alone.
    const std::wstring reporter = crashfiles::kReportLockPrefix + dumpName;
    ASSERT_EQ(plat::SingleInstance(reporter), 0u);
    EXPECT_EQ(ReportPendingCrashes(), 0);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Names(log), (std::vector<std::string>{dump, dump + ".sending"}));
    EXPECT_FALSE(ReportCrashNow(plat::fs::ExeDir() + L"log/" + dumpName));  // not pending

    // The reporter died while sending: the next start sends it, and keeps it when that fails.
    plat::ReleaseSingleInstance(reporter);
    Hook(false);
    EXPECT_EQ(ReportPendingCrashes(), 0);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(Names(log), (std::vector<std::string>{dump, dump + ".pending"}));
    Hook(true);
    EXPECT_EQ(ReportPendingCrashes(), 1);
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[1].code, 10);
    EXPECT_EQ(m_calls[1].message, dumpName);
    EXPECT_EQ(Names(log), std::vector<std::string>{dump});
    EXPECT_EQ(ReportPendingCrashes(), 0);  // once only
}

TEST_F(CrashReports, APendingCrashIsLeftToTheReporterThatSendsIt) {
    SetProgramFolder(m_dir.path().string());
    const std::string log = m_dir.file("log");
    fs::create_directories(log);
    const std::string dump = "v1.0.3.0-20260101-101010-42-44.dmp";
    const std::wstring dumpName(dump.begin(), dump.end());
    std::ofstream(log + "/" + dump) << "dump";
    std::ofstream(log + "/" + dump + ".pending");
    Hook(true);
    const std::wstring reporter = crashfiles::kReportLockPrefix + dumpName;
    ASSERT_EQ(plat::SingleInstance(reporter), 0u);
    EXPECT_EQ(ReportPendingCrashes(), 0);
    EXPECT_TRUE(m_calls.empty());
    plat::ReleaseSingleInstance(reporter);
    EXPECT_TRUE(ReportCrashNow(plat::fs::ExeDir() + L"log/" + dumpName));
    EXPECT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(Names(log), std::vector<std::string>{dump});
}

TEST(CrashGuard, PutsBackTheHandlersItReplaced) {
    struct sigaction mine = {};
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGFPE, &mine, &saved), 0);

    {
        CCrashGuard guard;
        ASSERT_TRUE(guard.IsInstalled());
        CCrashGuard second;
        EXPECT_FALSE(second.IsInstalled());  // one guard per process
        struct sigaction now = {};
        sigaction(SIGFPE, nullptr, &now);
        EXPECT_NE(now.sa_handler, mine.sa_handler);
        EXPECT_NE(now.sa_flags & SA_SIGINFO, 0);
    }
    struct sigaction after = {};
    sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler);

    // A handler another component set while the guard was there is its own afterwards.
    struct sigaction theirs = {};
    theirs.sa_handler = [](int) { _exit(3); };
    sigemptyset(&theirs.sa_mask);
    {
        CCrashGuard guard;
        ASSERT_TRUE(guard.IsInstalled());
        ASSERT_EQ(sigaction(SIGFPE, &theirs, nullptr), 0);
        EXPECT_TRUE(WaitForGuardHandler(SIGFPE, theirs.sa_handler));
    }
    sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, theirs.sa_handler);
    sigaction(SIGFPE, &saved, nullptr);
}

// The process's threads by id. A thread an earlier test ended may still be leaving: a test
// counts the threads that came since it looked, not all of them.
std::set<std::string> Threads() {
    std::set<std::string> ids;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

size_t ThreadsSince(const std::set<std::string>& before) {
    size_t count = 0;
    for (const std::string& id : Threads())
        count += before.count(id) == 0 ? 1 : 0;
    return count;
}

TEST(CrashGuard, AHeldBackWatchMakesNoThreadUntilStarted) {
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGFPE, nullptr, &saved), 0);
    struct sigaction theirs = {};
    theirs.sa_handler = [](int) { _exit(3); };
    sigemptyset(&theirs.sa_mask);
    {
        const std::set<std::string> before = Threads();
        CCrashGuard guard(/*watchLater=*/true);
        ASSERT_TRUE(guard.IsInstalled());
        EXPECT_EQ(ThreadsSince(before), 0u);
        // The guard's handler is there from the start.
        struct sigaction now = {};
        sigaction(SIGFPE, nullptr, &now);
        EXPECT_NE(now.sa_flags & SA_SIGINFO, 0);

        // Nothing puts a handler set over it back while the watch is held back...
        ASSERT_EQ(sigaction(SIGFPE, &theirs, nullptr), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sigaction(SIGFPE, nullptr, &now);
        EXPECT_EQ(now.sa_handler, theirs.sa_handler);
        EXPECT_EQ(ThreadsSince(before), 0u);

        // ...and the started watch does; one watch however often it is started.
        guard.StartWatch();
        guard.StartWatch();
        EXPECT_EQ(ThreadsSince(before), 1u);
        EXPECT_TRUE(WaitForGuardHandler(SIGFPE, theirs.sa_handler));
    }
    struct sigaction after = {};
    sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, theirs.sa_handler);
    sigaction(SIGFPE, &saved, nullptr);
}

// The crash guard's watch thread: how often it went to sleep so far, that is its own
// wake-ups (its voluntary switches; being preempted on a busy machine is no wake-up), -1 when
// there is none.
long long WatchSleeps() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "crash watch")
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stoll(line.substr(line.find(':') + 1));
        return -1;
    }
    return -1;
}

// How often the watch woke over `span`.
long long WakesOver(std::chrono::milliseconds span) {
    const long long before = WatchSleeps();
    std::this_thread::sleep_for(span);
    return WatchSleeps() - before;
}

// The watch checks every 100 ms at first and then every second. The bounds lie well apart
// from both rates: a loaded machine that delays some checks still meets them, a watch that
// never slows down (or never speeds up) does not.
TEST(CrashGuard, TheWatchChecksOftenAtFirstAndOnceASecondWhenNothingChanges) {
    using std::chrono::milliseconds;
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGFPE, nullptr, &saved), 0);
    const auto started = std::chrono::steady_clock::now();
    CCrashGuard guard;
    ASSERT_TRUE(guard.IsInstalled());
    while (WatchSleeps() < 0 && std::chrono::steady_clock::now() - started < milliseconds(5000))
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_GE(WatchSleeps(), 0) << "no watch thread";
    // The thread names itself as it starts: its busy first seconds count from about now.
    const auto running = std::chrono::steady_clock::now();
    // The first seconds: about ten checks a second.
    EXPECT_GE(WakesOver(milliseconds(1000)), 5);
    // Quiet: about one a second.
    std::this_thread::sleep_until(running + milliseconds(5500));
    EXPECT_LE(WakesOver(milliseconds(3000)), 8);

    // A handler set now is still put back within about a second...
    struct sigaction theirs = {};
    theirs.sa_handler = [](int) { _exit(3); };
    sigemptyset(&theirs.sa_mask);
    ASSERT_EQ(sigaction(SIGFPE, &theirs, nullptr), 0);
    const auto set = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForGuardHandler(SIGFPE, theirs.sa_handler));
    EXPECT_LT(std::chrono::steady_clock::now() - set, milliseconds(3000));
    // ...and the watch checks often again for a while.
    EXPECT_GE(WakesOver(milliseconds(1000)), 5);
    sigaction(SIGFPE, &saved, nullptr);
}

}  // namespace
