// The shell hand-over on Linux: the opener gets the target as its one argument, no shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override {
        // A stand-in opener that writes its arguments, one per line, and ends.
        std::ofstream(m_dir.file("opener")) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n";
        std::filesystem::permissions(m_dir.file("opener"), std::filesystem::perms::owner_all);
        plat::shell::SetOpenerForTest(plat::Utf8ToWide(m_dir.file("opener")));
    }
    void TearDown() override { plat::shell::SetOpenerForTest(L""); }

    // What the opener was given, once it has written it (real time: a process starts).
    std::string Handed() {
        const std::string out = m_dir.file("opener.out");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string text;
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(out);
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
            if (!text.empty() && text.back() == '\n')
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::filesystem::remove(out);
        return text;
    }

    testsupport::TempDir m_dir;
};

// A web address reaches the opener as it was given; a file, even one that exists, never does.
TEST_F(ShellOpen, OnlyAWebAddressReachesTheOpenerAsOneArgument) {
    std::ofstream(m_dir.file("notice file.txt")) << "x";
    EXPECT_EQ(plat::kErrorInvalidParameter,
              plat::shell::Open(plat::Utf8ToWide(m_dir.file("notice file.txt"))));
    const std::string page = "https://127.0.0.1/pay?order=1&x=$(id) `id`;a b";
    ASSERT_EQ(0u, plat::shell::Open(plat::Utf8ToWide(page)));
    EXPECT_EQ(page + "\n", Handed());
}

// Nothing took the target: the opener could not be started, it failed (xdg-open ends with 3
// when it finds no program for it, 4 when that program failed), or the desktop's shell is
// skipped; the caller shows the address instead.
TEST_F(ShellOpen, AnOpenerThatIsMissingOrFailsLeavesTheDesktopShellUnreachable) {
    const std::string failing = m_dir.file("failing");
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    for (const std::string& opener : {m_dir.file("no-such-opener"), failing}) {
        plat::shell::SetOpenerForTest(plat::Utf8ToWide(opener));
        EXPECT_EQ(plat::shell::kErrorDesktopShellUnreachable,
                  plat::shell::Open(L"http://127.0.0.1/"))
            << opener;
    }

    plat::shell::SetOpenerForTest(plat::Utf8ToWide(m_dir.file("opener")));
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig skipped = saved;
    skipped.skipDesktopShell = true;
    plat::SetConfig(skipped);
    EXPECT_EQ(plat::shell::kErrorDesktopShellUnreachable,
              plat::shell::Open(L"https://127.0.0.1/pay"));
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::shell::Open(L"javascript:alert(1)"));
    plat::SetConfig(saved);
    // The skipped hand-over started nothing: the next start's line is the first.
    ASSERT_EQ(0u, plat::shell::Open(L"https://127.0.0.1/next"));
    EXPECT_EQ("https://127.0.0.1/next\n", Handed());
}

// An opener that runs on (a browser it runs until it is closed) has taken the target: Open
// returns after a bounded wait, not at the opener's end.
TEST_F(ShellOpen, AnOpenerThatRunsOnHasTakenTheTarget) {
    const std::string running = m_dir.file("running");
    std::ofstream(running) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.out\"\nexec sleep 20\n";
    std::filesystem::permissions(running, std::filesystem::perms::owner_all);
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(running));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0u, plat::shell::Open(L"https://127.0.0.1/"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::ifstream in(running + ".out");
    std::string handed;
    std::getline(in, handed);
    EXPECT_EQ("https://127.0.0.1/", handed);
}

// The hand-over on a worker ends with the result Open gives; the caller's late Abandon changes
// nothing and returns that result.
TEST_F(ShellOpen, ARequestEndsWithTheHandOversResult) {
    const std::string failing = m_dir.file("failing");
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    const struct {
        std::string opener;
        std::wstring url;
        plat::DWORD result;
    } rows[] = {
        {m_dir.file("opener"), L"https://127.0.0.1/notice", 0},
        {failing, L"https://127.0.0.1/notice", plat::shell::kErrorDesktopShellUnreachable},
        {m_dir.file("no-such-opener"), L"http://127.0.0.1/",
         plat::shell::kErrorDesktopShellUnreachable},
        {m_dir.file("opener"), L"javascript:alert(1)", plat::kErrorInvalidParameter},
    };
    for (const auto& row : rows) {
        plat::shell::SetOpenerForTest(plat::Utf8ToWide(row.opener));
        const plat::shell::OpenRequest request = plat::shell::OpenRequest::Start(row.url);
        ASSERT_TRUE(request.Wait(60000)) << row.opener;  // real time: a process runs
        EXPECT_EQ(row.result, request.Abandon()) << row.opener;
        EXPECT_EQ(row.result, request.Abandon()) << row.opener;
    }
    EXPECT_EQ("https://127.0.0.1/notice\n", Handed());
}

// A shell that does not answer (held, as a hung Explorer): the caller's wait ends on its bound,
// and once it gave up the hand-over stops before the opener, however late the shell answers.
TEST_F(ShellOpen, AnAbandonedRequestStartsNothingWhenTheShellAnswersLate) {
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig held = saved;
    held.holdDesktopShell = true;
    plat::SetConfig(held);
    const plat::shell::OpenRequest request =
        plat::shell::OpenRequest::Start(L"https://127.0.0.1/pay");
    EXPECT_FALSE(request.Wait(200));
    EXPECT_EQ(plat::kErrorTimeout, request.Abandon());
    plat::SetConfig(saved);
    ASSERT_TRUE(request.Wait(60000));
    EXPECT_EQ(plat::shell::kErrorDesktopShellUnreachable, request.Abandon());
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("opener.out")));

    // A request the caller waits out is handed over once the shell answers.
    plat::SetConfig(held);
    const plat::shell::OpenRequest waited =
        plat::shell::OpenRequest::Start(L"https://127.0.0.1/next");
    EXPECT_FALSE(waited.Wait(200));
    plat::SetConfig(saved);
    ASSERT_TRUE(waited.Wait(60000));
    EXPECT_EQ(0u, waited.Abandon());
    EXPECT_EQ("https://127.0.0.1/next\n", Handed());
}

}  // namespace
