#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/lock_probe.h"
#include "support/real_time.h"
#include "support/temp_dir.h"

namespace {

using plat::DWORD;

// The test binary doubles as the child program: started with PLATFORM_TEST_CHILD set, it
// plays that role once the test program has started (every static object is ready then),
// before any test runs, and ends.
constexpr const char* kRoleVar = "PLATFORM_TEST_CHILD";
constexpr const char* kOutVar = "PLATFORM_TEST_OUT";
constexpr const char* kSimDirVar = "PLATFORM_TEST_SIMDIR";
constexpr const char* kNameVar = "PLATFORM_TEST_NAME";
constexpr const char* kReleaseVar = "PLATFORM_TEST_RELEASE";
constexpr const char* kSuccessorOutVar = "PLATFORM_TEST_SUCCESSOR_OUT";
constexpr const char* kSeparator = "\n--\n";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string SelfExe() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

void RunChildRole() {
    const std::string role = Env(kRoleVar);
    if (role.empty())
        return;
    if (role == "args") {
        // Raw argument vector, then the command line this process sees.
        WriteFile(Env(kOutVar), ReadFile("/proc/self/cmdline") + kSeparator +
                                    plat::WideToUtf8(plat::CommandLine()));
        ::_exit(7);
    }
    if (role == "lock") {
        plat::PlatformConfig config;
        config.simDir = Env(kSimDirVar);
        plat::SetConfig(config);
        const DWORD result = plat::SingleInstance(plat::Utf8ToWide(Env(kNameVar)));
        WriteFile(Env(kOutVar), std::to_string(result));
        // Hold the name until told to let go (bounded, so a failed test leaves no orphan).
        const std::string release = Env(kReleaseVar);
        for (int i = 0; i < 4000 && ::access(release.c_str(), F_OK) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::_exit(0);
    }
    if (role == "claim" || role == "hand-over") {
        plat::PlatformConfig config;
        config.simDir = Env(kSimDirVar);
        plat::SetConfig(config);
        const std::wstring name = plat::Utf8ToWide(Env(kNameVar));
        if (role == "hand-over") {
            // An owner that restarts: it owns the name, starts its successor (the "claim" role,
            // writing to the successor's files) and hands the name over as it ends.
            if (plat::SingleInstance(name) != 0)
                ::_exit(2);
            WriteFile(Env(kOutVar), "owned");
            ::setenv(kRoleVar, "claim", 1);
            ::setenv(kOutVar, Env(kSuccessorOutVar).c_str(), 1);
            plat::ProcessId successor = 0;
            if (plat::StartProcess(plat::Utf8ToWide(SelfExe()), {L"successor"}, &successor) != 0)
                ::_exit(3);
            const DWORD handedOver = plat::HandOverSingleInstance(name, successor, 30000);
            ::_exit(handedOver == 0 ? 0 : 4);
        }
        const DWORD result = plat::ClaimSingleInstance(name, 30000);
        WriteFile(Env(kOutVar), std::to_string(result));
        const std::string release = Env(kReleaseVar);
        for (int i = 0; i < 4000 && ::access(release.c_str(), F_OK) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::_exit(0);
    }
    if (role == "exit") {
        plat::ExitNow(-1);
        ::_exit(1);  // not reached
    }
    ::_exit(99);
}

class ChildRole : public ::testing::Environment {
public:
    void SetUp() override { RunChildRole(); }
};

bool InstallChildRole() {
    if (Env(kRoleVar).empty())
        return false;
    // Quiet: the test runner's own report is not the child's business.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0)
        ::dup2(devNull, STDOUT_FILENO);
    ::testing::AddGlobalTestEnvironment(new ChildRole);
    return true;
}

[[maybe_unused]] const bool g_childRole = InstallChildRole();

std::vector<std::string> SplitNul(const std::string& raw) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < raw.size()) {
        const size_t end = raw.find('\0', start);
        parts.push_back(raw.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

class Processes : public ::testing::Test {
protected:
    Processes() : m_saved(plat::Config()) {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("sim");
        plat::SetConfig(config);
    }
    ~Processes() override {
        plat::SetConfig(m_saved);
        plat::SetCommandLineForTest(std::nullopt);
        plat::SetExitHookForTest(nullptr);
    }

    // Starts this binary in a child role with the given argument vector.
    DWORD Spawn(const std::string& role, const std::vector<std::wstring>& args,
                const std::map<std::string, std::string>& env, plat::ProcessId* pid) {
        ::setenv(kRoleVar, role.c_str(), 1);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        const DWORD err = plat::StartProcess(plat::Utf8ToWide(SelfExe()), args, pid);
        ::unsetenv(kRoleVar);
        for (const auto& entry : env)
            ::unsetenv(entry.first.c_str());
        return err;
    }

    // Runs the "args" role and returns {raw arguments, command line}; expects exit code 7.
    std::pair<std::vector<std::string>, std::string> RunArgs(
        const std::vector<std::wstring>& args) {
        const std::string out = m_dir.file("args.out");
        plat::ProcessId pid = 0;
        EXPECT_EQ(Spawn("args", args, {{kOutVar, out}}, &pid), 0u);
        DWORD code = 0;
        EXPECT_EQ(plat::WaitProcess(pid, testsupport::RealMs(testsupport::kRealProcessMs), &code),
                  plat::kWaitObject0);
        EXPECT_EQ(code, 7u);
        const std::string text = ReadFile(out);
        const size_t sep = text.find(kSeparator);
        if (sep == std::string::npos)
            return {};
        return {SplitNul(text.substr(0, sep)), text.substr(sep + std::strlen(kSeparator))};
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

TEST(CommandLine, JoinsArgumentsAsWindowsShowsThem) {
    const struct {
        std::vector<std::wstring> args;
        std::wstring line;
    } cases[] = {
        {{L"change"}, L"change"},
        {{L"/opt/app dir/Brimla", L"change"}, L"\"/opt/app dir/Brimla\" change"},
        {{L"Brimla", L"moveok~"}, L"Brimla moveok~"},
        {{L"update", L"movefail~ "}, L"update \"movefail~ \""},
        {{L"a", L""}, L"a \"\""},
        {{L"say \"hi\""}, L"\"say \\\"hi\\\"\""},
        {{L"C:\\dir\\"}, L"C:\\dir\\"},
        {{L"C:\\my dir\\"}, L"\"C:\\my dir\\\\\""},
        {{L"tab\there"}, L"\"tab\there\""},
        {{}, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::JoinCommandLine(c.args), c.line);
    }
}

TEST(CommandLine, TestOverrideAndOwnLine) {
    const std::wstring own = plat::CommandLine();
    EXPECT_FALSE(own.empty());
    plat::SetCommandLineForTest(L"change");
    EXPECT_EQ(plat::CommandLine(), L"change");
    plat::SetCommandLineForTest(std::nullopt);
    EXPECT_EQ(plat::CommandLine(), own);
}

TEST_F(Processes, ChildStartedWithChangeSeesExactlyChange) {
    const auto [args, line] = RunArgs({L"change"});
    EXPECT_EQ(args, std::vector<std::string>{"change"});
    EXPECT_EQ(line, "change");

    // Program path and the word: not the restart form.
    const auto [args2, line2] = RunArgs({L"/opt/app dir/Brimla", L"change"});
    EXPECT_EQ(line2, "\"/opt/app dir/Brimla\" change");
}

TEST_F(Processes, ArgumentsReachTheChildVerbatim) {
    const std::string marker = m_dir.file("marker");
    const std::vector<std::wstring> args = {
        L"prog",
        L"two words",
        plat::Utf8ToWide("$(touch " + marker + "1)"),
        plat::Utf8ToWide("`touch " + marker + "2`"),
        plat::Utf8ToWide("; touch " + marker + "3"),
        L"a\"b'c",
        L"*",
        L"中文 text",
        L"",
        L"back\\slash\\",
    };
    const auto [raw, line] = RunArgs(args);
    ASSERT_EQ(raw.size(), args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        EXPECT_EQ(raw[i], plat::WideToUtf8(args[i])) << i;
    }
    EXPECT_EQ(line, plat::WideToUtf8(plat::JoinCommandLine(args)));
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_FALSE(std::filesystem::exists(marker + n)) << "a shell ran";
    }
}

TEST_F(Processes, StartFailuresGiveWin32Errors) {
    const std::string plain = m_dir.file("plain.txt");
    WriteFile(plain, "just text");
    const std::string garbage = m_dir.file("garbage.bin");
    WriteFile(garbage, std::string("\x01\x02\x03\x04garbage", 11));
    ::chmod(garbage.c_str(), 0755);
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {m_dir.file("missing"), plat::kErrorFileNotFound},
        {plain, plat::kErrorAccessDenied},
        {m_dir.str(), plat::kErrorAccessDenied},
        {garbage, 193u},
        {"", plat::kErrorInvalidParameter},
    };
    for (const auto& c : cases) {
        plat::ProcessId pid = -1;
        EXPECT_EQ(plat::StartProcess(plat::Utf8ToWide(c.path), {L"x"}, &pid), c.error) << c.path;
        EXPECT_EQ(pid, -1);
    }
}

TEST_F(Processes, BackslashPathsAreAccepted) {
    std::string path = SelfExe();
    std::replace(path.begin(), path.end(), '/', '\\');
    ::setenv(kRoleVar, "exit", 1);
    plat::ProcessId pid = 0;
    const DWORD err = plat::StartProcess(plat::Utf8ToWide(path), {}, &pid);
    ::unsetenv(kRoleVar);
    ASSERT_EQ(err, 0u);
    EXPECT_EQ(plat::WaitProcess(pid, plat::kInfinite), plat::kWaitObject0);
}

TEST_F(Processes, WaitTimesOutThenGivesTheExitCode) {
    const std::string release = m_dir.file("release");
    plat::ProcessId pid = 0;
    ASSERT_EQ(Spawn("lock", {L"holder"},
                    {{kOutVar, m_dir.file("lock.out")},
                     {kSimDirVar, m_dir.file("sim")},
                     {kNameVar, "wait-test"},
                     {kReleaseVar, release}},
                    &pid),
              0u);
    EXPECT_EQ(plat::WaitProcess(pid, 30), plat::kWaitTimeout);
    WriteFile(release, "");
    DWORD code = 99;
    EXPECT_EQ(plat::WaitProcess(pid, testsupport::RealMs(testsupport::kRealProcessMs), &code),
              plat::kWaitObject0);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(plat::WaitProcess(pid, 0), plat::kWaitFailed);  // already collected
    EXPECT_EQ(plat::WaitProcess(1, 0), plat::kWaitFailed);    // not our child
}

TEST_F(Processes, ExitNowEndsWithTheLowByteOrCallsTheHook) {
    plat::ProcessId pid = 0;
    ASSERT_EQ(Spawn("exit", {L"exit"}, {}, &pid), 0u);
    DWORD code = 0;
    EXPECT_EQ(plat::WaitProcess(pid, testsupport::RealMs(testsupport::kRealProcessMs), &code),
              plat::kWaitObject0);
    EXPECT_EQ(code, 255u);

    std::vector<int> codes;
    plat::SetExitHookForTest([&](int c) { codes.push_back(c); });
    plat::ExitNow(-1);
    plat::ExitNow(0);
    EXPECT_EQ(codes, (std::vector<int>{-1, 0}));
}

TEST_F(Processes, SingleInstanceWithinOneProcess) {
    EXPECT_EQ(plat::SingleInstance(L"BBE646FA-635C-469E-B42C-958DC49CBAA9"), 0u);
    EXPECT_EQ(plat::SingleInstance(L"BBE646FA-635C-469E-B42C-958DC49CBAA9"),
              plat::kErrorAlreadyExists);
    EXPECT_EQ(plat::SingleInstance(L"another"), 0u);
    // A released name can be owned again; releasing a name not owned does nothing.
    plat::ReleaseSingleInstance(L"another");
    plat::ReleaseSingleInstance(L"never-owned");
    EXPECT_EQ(plat::SingleInstance(L"another"), 0u);
    EXPECT_EQ(plat::SingleInstance(L"another"), plat::kErrorAlreadyExists);
    // Names never leave the lock folder.
    EXPECT_EQ(plat::SingleInstance(L"../../escape"), 0u);
    EXPECT_EQ(plat::SingleInstance(L""), 0u);
    const std::filesystem::path locks = m_dir.path() / "sim" / "locks";
    EXPECT_TRUE(std::filesystem::exists(locks / "BBE646FA-635C-469E-B42C-958DC49CBAA9.lock"));
    EXPECT_TRUE(std::filesystem::exists(locks / ".._.._escape.lock"));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "escape.lock"));
}

TEST_F(Processes, SingleInstanceAcrossProcesses) {
    // This process holds one name; a child takes another and must not inherit ours.
    ASSERT_EQ(plat::SingleInstance(L"parent-name"), 0u);
    const std::string release = m_dir.file("release");
    const std::string out = m_dir.file("child.out");
    const std::map<std::string, std::string> env = {{kOutVar, out},
                                                    {kSimDirVar, m_dir.file("sim")},
                                                    {kNameVar, "shared-name"},
                                                    {kReleaseVar, release}};
    plat::ProcessId holder = 0;
    ASSERT_EQ(Spawn("lock", {L"holder"}, env, &holder), 0u);
    for (int i = 0; i < 4000 && ReadFile(out).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(ReadFile(out), "0");

    EXPECT_EQ(plat::SingleInstance(L"shared-name"), plat::kErrorAlreadyExists);
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(holder) + "/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec).string();
        EXPECT_EQ(target.find("parent-name"), std::string::npos) << "lock inherited";
    }

    // The name is free once the holder has ended.
    WriteFile(release, "");
    EXPECT_EQ(plat::WaitProcess(holder, testsupport::RealMs(testsupport::kRealProcessMs)),
              plat::kWaitObject0);
    EXPECT_EQ(plat::SingleInstance(L"shared-name"), 0u);

    // Now this process holds it: a second child is told it exists.
    std::filesystem::remove(out);
    plat::ProcessId second = 0;
    ASSERT_EQ(Spawn("lock", {L"second"}, env, &second), 0u);
    EXPECT_EQ(plat::WaitProcess(second, testsupport::RealMs(testsupport::kRealProcessMs)),
              plat::kWaitObject0);
    EXPECT_EQ(ReadFile(out), "183");

    // Released while this process runs on: the next child owns it.
    plat::ReleaseSingleInstance(L"shared-name");
    std::filesystem::remove(out);
    plat::ProcessId third = 0;
    ASSERT_EQ(Spawn("lock", {L"third"}, env, &third), 0u);
    EXPECT_EQ(plat::WaitProcess(third, testsupport::RealMs(testsupport::kRealProcessMs)),
              plat::kWaitObject0);
    EXPECT_EQ(ReadFile(out), "0");
}

// True while some process holds the lock file of the name (the probe lets it go at once).
bool LockHeld(const std::string& simDir, const std::string& name) {
    return testsupport::LockFileHeld(simDir + "/locks/" + name + ".lock");
}

// Real time: another process lets a lock go.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A claim made while another process owns the name (a restarted client beside the ending one)
// owns the name from the moment the owner lets it go, and gives up after its time.
TEST_F(Processes, SingleInstanceClaimedWhileAnotherProcessOwnsIt) {
    const std::string simDir = m_dir.file("sim");
    const std::string out = m_dir.file("owner.out");
    const std::string release = m_dir.file("release");
    const std::map<std::string, std::string> env = {
        {kOutVar, out}, {kSimDirVar, simDir}, {kNameVar, "claimed"}, {kReleaseVar, release}};
    plat::ProcessId owner = 0;
    ASSERT_EQ(Spawn("lock", {L"owner"}, env, &owner), 0u);
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(out).empty(); }));
    ASSERT_EQ(ReadFile(out), "0");

    // The owner keeps it: the claim ends after its time, owning nothing.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::ClaimSingleInstance(L"claimed", 300), plat::kErrorAlreadyExists);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    EXPECT_EQ(plat::ClaimSingleInstance(L"claimed"), plat::kErrorAlreadyExists) << "no time";

    // The owner ends while the claim waits: the claim owns the name.
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        WriteFile(release, "");
    });
    EXPECT_EQ(plat::ClaimSingleInstance(L"claimed", 30000), 0u);
    ending.join();
    EXPECT_EQ(plat::WaitProcess(owner, testsupport::RealMs(testsupport::kRealProcessMs)),
              plat::kWaitObject0);
    EXPECT_EQ(plat::ClaimSingleInstance(L"claimed", 300), 0u) << "owned already";
    EXPECT_EQ(plat::SingleInstance(L"claimed"), plat::kErrorAlreadyExists);
    plat::ReleaseSingleInstance(L"claimed");
    EXPECT_FALSE(LockHeld(simDir, "claimed"));
    EXPECT_EQ(plat::ClaimSingleInstance(L"claimed"), 0u) << "free: owned at once";
    plat::ReleaseSingleInstance(L"claimed");
}

// The owner restarts: it starts its successor and hands the name over as it ends, while a third
// start tries the name as fast as it can. The third start never gets it, and the successor
// always does.
TEST_F(Processes, ARestartPassesTheNameWithNoGapForAThirdStart) {
    const std::string simDir = m_dir.file("sim");
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string n = std::to_string(round);
        const std::string ownerOut = m_dir.file("owner" + n + ".out");
        const std::string successorOut = m_dir.file("successor" + n + ".out");
        const std::string release = m_dir.file("release" + n);
        const std::map<std::string, std::string> env = {{kOutVar, ownerOut},
                                                        {kSuccessorOutVar, successorOut},
                                                        {kSimDirVar, simDir},
                                                        {kNameVar, "restarted"},
                                                        {kReleaseVar, release}};
        plat::ProcessId owner = 0;
        ASSERT_EQ(Spawn("hand-over", {L"owner"}, env, &owner), 0u);
        ASSERT_TRUE(WaitFor([&] { return ReadFile(ownerOut) == "owned"; }));

        // The third start, from the owner's start on until the successor says it owns it.
        int won = 0;
        for (int tries = 0; ReadFile(successorOut).empty() && tries < 200000; ++tries) {
            if (plat::SingleInstance(L"restarted") == 0) {
                ++won;
                plat::ReleaseSingleInstance(L"restarted");
            }
        }
        EXPECT_EQ(won, 0) << "a third start took the name during the hand-over";
        plat::DWORD code = 0;
        EXPECT_EQ(plat::WaitProcess(owner, testsupport::RealMs(testsupport::kRealProcessMs), &code),
                  plat::kWaitObject0);
        EXPECT_EQ(code, 0u) << "the hand-over saw the successor's claim";
        ASSERT_TRUE(WaitFor([&] { return !ReadFile(successorOut).empty(); }));
        EXPECT_EQ(ReadFile(successorOut), "0") << "the successor owns the name";
        EXPECT_EQ(plat::SingleInstance(L"restarted"), plat::kErrorAlreadyExists);
        WriteFile(release, "");
        ASSERT_TRUE(WaitFor([&] { return !LockHeld(simDir, "restarted"); }));
    }
}

// The hand-over waits no longer than its time, and not for a successor that has ended.
TEST_F(Processes, AHandOverIsBounded) {
    ASSERT_EQ(plat::SingleInstance(L"handed"), 0u);
    const std::string release = m_dir.file("release");
    // A successor that never claims the name.
    plat::ProcessId silent = 0;
    ASSERT_EQ(Spawn("lock", {L"silent"},
                    {{kOutVar, m_dir.file("silent.out")},
                     {kSimDirVar, m_dir.file("sim")},
                     {kNameVar, "other-name"},
                     {kReleaseVar, release}},
                    &silent),
              0u);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::HandOverSingleInstance(L"handed", silent, 300), plat::kWaitTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    WriteFile(release, "");
    // Ended before it claimed: the hand-over says so at once, and the child is left to be
    // waited for.
    ASSERT_TRUE(WaitFor(
        [&] { return plat::HandOverSingleInstance(L"handed", silent, 0) == plat::kErrorNoData; }));
    EXPECT_EQ(plat::WaitProcess(silent, testsupport::RealMs(testsupport::kRealProcessMs)),
              plat::kWaitObject0);
    // A name this process does not own: nothing to hand over.
    EXPECT_EQ(plat::HandOverSingleInstance(L"not-owned", silent, 300), 0u);
    plat::ReleaseSingleInstance(L"handed");
}

}  // namespace
