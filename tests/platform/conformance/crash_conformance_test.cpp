// Crash handling: signals here, the top-level exception filter there. A child (this test
// program again) crashes on purpose and its filter writes the dump.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crash.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/child_wait.h"
#include "tests/platform/conformance/conformance.h"
#include "tests/platform/conformance/other_filter.h"

namespace {

namespace crash = plat::crash;
using CrashConformance = conformance::Conformance;

// The child test below reads from this variable the path to write its dump to.
constexpr const char* kDumpVariable = "BRIMLA_CONFORMANCE_DUMP";
// "other": another component installs its own top-level filter after the crash filter;
// "removed": it does so after the crash filter was removed.
constexpr const char* kKindVariable = "BRIMLA_CONFORMANCE_CRASH_KIND";
// Exit code of the other component's filter; only the row where the crash filter was removed
// expects it.
constexpr int kOtherFilterExit = 42;

// Sets a variable in this process for the children started below to read; setting "" leaves the
// child with a value it reads as empty.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// A program that ends at once with code 0.
std::vector<std::wstring> Quiet(std::wstring* program) {
    // Chooses cmd.exe or sh by platform; the program gets the full path, and the first argument is
    // its plain name.
    if (conformance::kWindows) {
        *program = L"C:\\windows\\system32\\cmd.exe";
        return {L"cmd.exe", L"/c", L"exit 0"};
    }
    *program = L"/bin/sh";
    return {L"sh", L"-c", L"exit 0"};
}

TEST_F(CrashConformance, FilterSafeFiles) {
    const std::string dir = File("log");
    // The second creation of the same folder reports that it already exists.
    EXPECT_EQ(0u, crash::CreateCrashDirectory(dir.c_str()));
    EXPECT_EQ(plat::kErrorAlreadyExists, crash::CreateCrashDirectory(dir.c_str()));
    // Path(...).native() gives the separators of the platform.
    const std::string path = plat::fs::Path(File("log/a.dmp")).native();
    crash::CrashFile file = crash::kNoCrashFile;
    ASSERT_EQ(0u, crash::CreateCrashFile(path.c_str(), &file));
    EXPECT_EQ(0u, crash::WriteCrashFile(file, "dump", 4));
    crash::CloseCrashFile(file);
    std::string bytes;
    EXPECT_EQ(0u, plat::fs::ReadAll(path, &bytes));
    // The file holds exactly the four bytes written.
    EXPECT_EQ("dump", bytes);

    const plat::SystemTime now = plat::GetLocalTime();
    // Minutes of the day may differ by at most one, in case the two reads fall on each side of a
    // minute: 10:59 against 11:00 is 659 against 660.
    const plat::SystemTime crashNow = crash::CrashLocalTime();
    EXPECT_EQ(now.wYear, crashNow.wYear);
    EXPECT_EQ(now.wDayOfWeek, crashNow.wDayOfWeek);
    EXPECT_LE(std::abs((now.wHour * 60 + now.wMinute) - (crashNow.wHour * 60 + crashNow.wMinute)),
              1);
}

TEST_F(CrashConformance, ReporterStart) {
    // An empty program with no arguments sets no reporter, so the start that follows reports not
    // found.
    EXPECT_EQ(0u, crash::SetCrashReporter(L"", {}));
    EXPECT_EQ(plat::kErrorFileNotFound, crash::StartCrashReporter("x", nullptr));
    // Arguments without a program are refused.
    EXPECT_EQ(plat::kErrorInvalidParameter, crash::SetCrashReporter(L"", {L"x"}));
    std::wstring program;
    const auto args = Quiet(&program);
    ASSERT_EQ(0u, crash::SetCrashReporter(program, args));
    DWORD pid = 0;
    // A start that succeeds gives back the process id through pid.
    EXPECT_EQ(0u, crash::StartCrashReporter("last", &pid));
    EXPECT_NE(0u, pid);
    // Setting a program that does not exist is accepted; the failure comes at the start.
    ASSERT_EQ(0u, crash::SetCrashReporter(WideFile("none.exe"), {L"none"}));
    EXPECT_EQ(plat::kErrorFileNotFound, crash::StartCrashReporter("x", &pid));
    // Reset, so no later test finds a reporter set.
    EXPECT_EQ(0u, crash::SetCrashReporter(L"", {}));
}

// Run only as the child of the test below.
TEST(CrashChild, DISABLED_CrashesWithADump) {
    // Static because the filter lambda captures nothing, so it can reach the path only through
    // storage that outlives this function.
    static std::string path;
    path = std::getenv(kDumpVariable) ? std::getenv(kDumpVariable) : "";
    ASSERT_FALSE(path.empty());
    const std::string kind = std::getenv(kKindVariable) ? std::getenv(kKindVariable) : "";
    ASSERT_EQ(0u, crash::InstallCrashFilter([](const crash::CrashRecord& record) {
                  crash::CrashFile file = crash::kNoCrashFile;
                  if (crash::CreateCrashFile(path.c_str(), &file) == 0) {
                      crash::WriteCrashDump(file, record);
                      crash::CloseCrashFile(file);
                  }
              }));
    // A second install while the filter is in place is refused.
    EXPECT_EQ(plat::kErrorAlreadyExists, crash::InstallCrashFilter(nullptr));
    if (kind == "other") {
        ASSERT_TRUE(conformance::InstallOtherTopLevelFilter(kOtherFilterExit, true));
    } else if (kind == "removed") {
        // The crash filter is removed before the other filter is installed, so the other filter
        // alone handles the crash.
        crash::RemoveCrashFilter();
        ASSERT_TRUE(conformance::InstallOtherTopLevelFilter(kOtherFilterExit, false));
    }
    // Not the null address itself, which the undefined-behaviour checker would stop first.
    volatile uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
}

TEST_F(CrashConformance, CrashOfAChildWritesADump) {
    const struct {
        const char* kind;
        const char* what;
        bool dump;
    } rows[] = {
        {"", "the filter alone", true},
        {"other", "a component installs its own top-level filter after the crash filter", true},
        {"removed", "the same once the crash filter is removed", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The row's kind prefixes the file: "child.dmp", "otherchild.dmp", "removedchild.dmp", so
        // no row reads another row's dump.
        const std::string dump = plat::fs::Path(File(std::string(row.kind) + "child.dmp")).native();
        SetVariable(kDumpVariable, dump);
        SetVariable(kKindVariable, row.kind);
        // The test program runs again with a filter for just the disabled child test, which the
        // extra flag lets run.
        const std::wstring self = plat::fs::ExePath();
        plat::ProcessId pid = 0;
        ASSERT_EQ(0u,
                  plat::StartProcess(self,
                                     {self, L"--gtest_filter=CrashChild.DISABLED_CrashesWithADump",
                                      L"--gtest_also_run_disabled_tests"},
                                     &pid));
        DWORD code = 0;
        // Waits until the child ends and takes its exit code.
        ASSERT_TRUE(testsupport::FinishChild(pid, &code));
        // Cleared, so a child started later does not inherit this row's values.
        SetVariable(kDumpVariable, "");
        SetVariable(kKindVariable, "");
        if (!row.dump) {
            EXPECT_EQ(static_cast<DWORD>(kOtherFilterExit), code);  // the other filter ran
            EXPECT_FALSE(plat::fs::Exists(dump, false));
            continue;
        }
        // The process ends as the crash ends it: the access violation's code there, the signal
        // here; never by the other component's filter.
        EXPECT_EQ(conformance::kWindows ? 0xC0000005u : 128u + 11u, code);
        std::string text;
        ASSERT_EQ(0u, plat::fs::ReadAll(dump, &text));
        // The child wrote to address 16, which the dump prints as hex in sixteen digits:
        // 0x0000000000000010.
        EXPECT_NE(std::string::npos, text.find("address: 0x0000000000000010")) << text;
        EXPECT_NE(std::string::npos, text.find("backtrace:")) << text;
    }
}

}  // namespace
