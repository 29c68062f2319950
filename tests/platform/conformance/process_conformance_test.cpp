// Processes, the command line and the single-instance name.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using ProcessConformance = conformance::Conformance;

// A program that ends with exit code 3, as the system runs it.
std::vector<std::wstring> ExitThree(std::wstring* program) {
    if (conformance::kWindows) {
        *program = L"C:\\windows\\system32\\cmd.exe";
        return {L"cmd.exe", L"/c", L"exit 3"};
    }
    *program = L"/bin/sh";
    return {L"sh", L"-c", L"exit 3"};
}

TEST_F(ProcessConformance, StartAndWait) {
    std::wstring program;
    const auto args = ExitThree(&program);
    plat::ProcessId pid = 0;
    ASSERT_EQ(0u, plat::StartProcess(program, args, &pid));
    DWORD code = 0;
    EXPECT_EQ(plat::kWaitObject0, plat::WaitProcess(pid, plat::kInfinite, &code));
    EXPECT_EQ(3u, code);
    EXPECT_EQ(plat::kWaitFailed, plat::WaitProcess(pid, 0, &code));  // already waited for

    EXPECT_EQ(plat::kErrorFileNotFound,
              plat::StartProcess(WideFile("no-such-program.exe"), {}, &pid));
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::StartProcess(L"", {}, &pid));
}

// Both output streams come back through one pipe, with the exit code.
TEST_F(ProcessConformance, RunAndCapture) {
    std::wstring program;
    std::vector<std::wstring> args;
    if (conformance::kWindows) {
        program = L"C:\\windows\\system32\\cmd.exe";
        args = {L"cmd.exe", L"/c", L"echo out& echo err 1>&2& exit 4"};
    } else {
        program = L"/bin/sh";
        args = {L"sh", L"-c", L"echo out; echo err >&2; exit 4"};
    }
    std::string output;
    DWORD code = 0;
    ASSERT_EQ(0u, plat::RunProcessCapture(program, args, &output, &code));
    std::string lines;
    for (const char c : output) {
        if (c != '\r' && c != ' ')
            lines.push_back(c);
    }
    EXPECT_EQ("out\nerr\n", lines);
    EXPECT_EQ(4u, code);
    EXPECT_EQ(plat::kErrorFileNotFound,
              plat::RunProcessCapture(WideFile("none.exe"), {}, &output, &code));
    EXPECT_EQ("", output);
}

TEST_F(ProcessConformance, CommandLineJoining) {
    struct Row {
        std::vector<std::wstring> args;
        const wchar_t* line;
    };
    const std::vector<Row> rows = {
        {{L"change"}, L"change"},
        {{L"a b", L"c"}, L"\"a b\" c"},
        {{L""}, L"\"\""},
        {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
        {{L"C:\\dir with space\\"}, L"\"C:\\dir with space\\\\\""},
        {{L"C:\\plain\\"}, L"C:\\plain\\"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.line, plat::JoinCommandLine(row.args));
    EXPECT_FALSE(plat::CommandLine().empty());
    plat::SetCommandLineForTest(L"change");
    EXPECT_EQ(L"change", plat::CommandLine());
    plat::SetCommandLineForTest(std::nullopt);
}

TEST_F(ProcessConformance, SingleInstanceName) {
    const std::wstring name = L"BrimlaConformance" + std::to_wstring(plat::CurrentPid()) + L"_" +
                              std::to_wstring(plat::GetTickCount64());
    EXPECT_EQ(0u, plat::SingleInstance(name));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name));
    // Given up, the name can be owned again.
    plat::ReleaseSingleInstance(name);
    EXPECT_EQ(0u, plat::SingleInstance(name));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name));

    // A claim of a name this process owns changes nothing; a claim of a free name owns it.
    EXPECT_EQ(0u, plat::ClaimSingleInstance(name));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name));
    plat::ReleaseSingleInstance(name);
    EXPECT_EQ(0u, plat::ClaimSingleInstance(name));
    EXPECT_EQ(plat::kErrorAlreadyExists, plat::SingleInstance(name));
    plat::ReleaseSingleInstance(name);
    EXPECT_EQ(0u, plat::SingleInstance(name));
    plat::ReleaseSingleInstance(name);
}

// A restart's hand-over: on Windows the successor gets a handle to the mutex, so the name stays
// taken while it lives though the old owner lets it go; on Linux the hand-over waits for the
// successor's claim (tests/platform/process_test.cpp races it against a third start).
TEST_F(ProcessConformance, SingleInstanceHandedOverToAChild) {
    const std::wstring name = L"BrimlaHandOver" + std::to_wstring(plat::CurrentPid()) + L"_" +
                              std::to_wstring(plat::GetTickCount64());
    ASSERT_EQ(0u, plat::SingleInstance(name));
    // A successor that lives a while and never claims the name itself.
    std::wstring program;
    std::vector<std::wstring> args;
    if (conformance::kWindows) {
        program = L"C:\\windows\\system32\\cmd.exe";
        args = {L"cmd.exe", L"/c", L"ping -n 6 127.0.0.1 >nul"};
    } else {
        program = L"/bin/sh";
        args = {L"sh", L"-c", L"sleep 1"};
    }
    plat::ProcessId child = 0;
    ASSERT_EQ(0u, plat::StartProcess(program, args, &child));
    if (conformance::kWindows) {
        EXPECT_EQ(0u, plat::HandOverSingleInstance(name, child, 0));
        plat::ReleaseSingleInstance(name);
        const DWORD taken = plat::SingleInstance(name);
        if (plat::WaitProcess(child, 0) == plat::kWaitTimeout) {  // the child still runs
            EXPECT_EQ(plat::kErrorAlreadyExists, taken) << "kept by the child";
        }
        if (taken == 0)
            plat::ReleaseSingleInstance(name);
    } else {
        EXPECT_EQ(plat::kWaitTimeout, plat::HandOverSingleInstance(name, child, 100))
            << "no claim came";
        plat::ReleaseSingleInstance(name);
    }
    plat::WaitProcess(child, plat::kInfinite);  // (already waited for when it ended early)
    EXPECT_EQ(0u, plat::SingleInstance(name)) << "free once the child has ended";
    plat::ReleaseSingleInstance(name);
}

}  // namespace
