// The shell hand-over on Linux: the opener gets the target as its one argument, no shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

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

TEST_F(ShellOpen, TargetReachesTheOpenerAsOneArgument) {
    const std::string page = "https://127.0.0.1/pay?order=1&x=$(id) `id`;a b";
    ASSERT_EQ(0u, plat::shell::Open(plat::Utf8ToWide(page)));
    EXPECT_EQ(page + "\n", Handed());

    std::ofstream(m_dir.file("notice file.txt")) << "x";
    ASSERT_EQ(0u, plat::shell::Open(plat::Utf8ToWide(m_dir.file("notice file.txt"))));
    EXPECT_EQ(m_dir.file("notice file.txt") + "\n", Handed());
}

TEST_F(ShellOpen, MissingOpenerIsReported) {
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(m_dir.file("no-such-opener")));
    EXPECT_EQ(plat::kErrorFileNotFound, plat::shell::Open(L"http://127.0.0.1/"));
}

}  // namespace
