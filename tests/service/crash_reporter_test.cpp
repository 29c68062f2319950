// The crash reporter: a child process crashes, its handler starts the reporter (this test
// binary again, run as the disabled case CrashReporterChild.DISABLED_Report), and the
// reporter sends the crash report to the devserver at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/crash_guard.h"
#include "common/user_state.h"
#include "devserver/handlers/endpoints.h"
#include "platform/config.h"
#include "platform/process.h"
#include "platform/text.h"
#include "service/error_reporter.h"
#include "support/child_wait.h"
#include "support/temp_dir.h"
#include "tests/service/service_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDirVariable[] = "BRIMLA_REPORTER_TEST_DIR";
constexpr char kApiVariable[] = "BRIMLA_REPORTER_TEST_API";

void SetProgramFolder(const std::string& folder) {
    plat::PlatformConfig config = plat::Config();
    config.exePathOverride = folder + "/Brimla";
    plat::SetConfig(config);
}

// The arguments of this process (/proc/self/cmdline).
std::vector<std::string> OwnArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0'))
        args.push_back(arg);
    return args;
}

// --- The children ---------------------------------------------------------------------

TEST(CrashReporterChild, DISABLED_Crash) {
    const char* dir = std::getenv(kDirVariable);
    if (!dir)
        GTEST_SKIP() << "run by CrashReporter tests only";
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    SetProgramFolder(dir);
    CCrashGuard guard;
    ASSERT_TRUE(guard.IsInstalled());
    SetCrashReporter({L"test_service", L"--gtest_filter=CrashReporterChild.DISABLED_Report",
                      L"--gtest_also_run_disabled_tests"});
    volatile uintptr_t address = 16;  // opaque to the compiler
    *reinterpret_cast<volatile int*>(address) = 1;
    FAIL() << "still running";
}

TEST(CrashReporterChild, DISABLED_Report) {
    const char* dir = std::getenv(kDirVariable);
    const char* api = std::getenv(kApiVariable);
    if (!dir || !api)
        GTEST_SKIP() << "run by CrashReporter tests only";
    SetProgramFolder(dir);
    g_strApiHost = plat::Utf8ToWide(api).c_str();
    g_strUserName = L"demo";
    const std::vector<std::string> args = OwnArguments();
    ASSERT_EQ(args.size(), 4u);
    CErrorReporter::GetInstance();  // registers the report hook
    const bool sent = ReportCrashNow(plat::Utf8ToWide(args.back()));
    CErrorReporter::DestroyInstance();
    // Written aside and renamed: the parent reads it as soon as it exists.
    const std::string result = std::string(dir) + "/reporter.txt";
    std::ofstream(result + ".part") << args.back() << "\n" << sent << "\n";
    fs::rename(result + ".part", result);
}

// --- The parent -----------------------------------------------------------------------

using CrashReporter = servicetest::ServiceTest;

// Real time: the reporter is a process starting up (slow under a sanitizer).
template <typename Pred>
bool WaitReal(Pred pred, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(CrashReporter, TheReporterStartedAtACrashSendsTheReportAtOnce) {
    struct Case {
        const char* name;
        bool reporterRuns;  // false: the program file is missing, the reporter cannot start
    };
    for (const Case& c : {Case{"reporter", true}, Case{"no reporter", false}}) {
        SCOPED_TRACE(c.name);
        dev->State().ClearErrorReports();
        testsupport::TempDir dir;
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        if (c.reporterRuns)
            fs::create_symlink(self, dir.file("Brimla"));

        setenv(kDirVariable, dir.path().c_str(), 1);
        setenv(kApiVariable, plat::WideToUtf8(dev.ApiHostW()).c_str(), 1);
        const std::wstring program = plat::Utf8ToWide(self);
        plat::ProcessId pid = 0;
        const plat::DWORD started =
            plat::StartProcess(program,
                               {program, L"--gtest_filter=CrashReporterChild.DISABLED_Crash",
                                L"--gtest_also_run_disabled_tests"},
                               &pid);
        unsetenv(kDirVariable);
        unsetenv(kApiVariable);
        ASSERT_EQ(started, 0u);
        plat::DWORD exitCode = 0;
        ASSERT_TRUE(testsupport::FinishChild(pid, &exitCode));
        EXPECT_EQ(exitCode, 128u + SIGSEGV);

        const std::string log = dir.file("log");
        std::vector<std::string> names = testsupport::FileNames(log);
        ASSERT_FALSE(names.empty());
        const std::string dump = names[0];
        ASSERT_EQ(dump.substr(dump.size() - 4), ".dmp");
        if (!c.reporterRuns) {
            // Left for the next start.
            EXPECT_EQ(names, (std::vector<std::string>{dump, dump + ".pending"}));
            EXPECT_TRUE(dev->State().ErrorReports().empty());
            continue;
        }

        ASSERT_TRUE(WaitReal([&] { return fs::exists(dir.file("reporter.txt")); }));
        std::ifstream in(dir.file("reporter.txt"));
        std::string path, sent;
        std::getline(in, path);
        std::getline(in, sent);
        EXPECT_EQ(path, log + "/" + dump);  // the dump's full path, the last argument
        EXPECT_EQ(sent, "1");
        const auto reports = dev->State().ErrorReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].errorCode, 10);
        EXPECT_EQ(reports[0].errorMsg, dump);
        EXPECT_EQ(reports[0].memo, "");
        EXPECT_EQ(reports[0].username, "demo");
        // Reported: only the dump stays, the next start sends nothing.
        EXPECT_EQ(testsupport::FileNames(log), std::vector<std::string>{dump});
    }
}

}  // namespace
