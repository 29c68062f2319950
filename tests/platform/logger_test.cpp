/*
 * Tests the static logger: where its file lands, what each level keeps, how message text is
 * formatted, and that a capture object records every write. Each test opens the log under a
 * temporary folder and checks the lines of the dated file through Lines and TextOf. Whatever name
 * is passed to Open, output goes to log/log-YYYYMMDD.log for the local date. Writes made while no
 * file is open reach only a capture.
 */
#include "platform/logger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/temp_dir.h"

namespace {

// Formats today's local date as YYYYMMDD, the stamp the logger puts in its file name. The 16-byte
// buffer holds those 8 characters and the terminator.
std::string Today() {
    std::tm now{};
    plat::LocalTime(std::time(nullptr), &now);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &now);
    return date;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text of a line, after "date time LEVEL [tid] ".
std::string TextOf(const std::string& line) {
    // The first "] " closes the thread-id bracket that precedes the message. A bracket inside a
    // message is found only if it comes after that point.
    const size_t close = line.find("] ");
    return close == std::string::npos ? std::string() : line.substr(close + 2);
}

class Logger : public ::testing::Test {
protected:
    std::wstring PathIn(const std::string& relative) const {
        return plat::Utf8ToWide(m_dir.str() + relative);
    }
    // The path every Open in these tests is expected to resolve to.
    std::string DatedFile() const { return m_dir.str() + "log/log-" + Today() + ".log"; }

    testsupport::TempDir m_dir;
    CStaticLogger m_logger{1};
};

TEST_F(Logger, FilesCarryTheDateTheCleanUpKeeps) {
    // Both open paths of the program, with either separator, end in the dated name.
    for (const char* open : {"log//log.log", "log//debug_log.log", "log\\log.log"}) {
        SCOPED_TRACE(open);
        ASSERT_TRUE(m_logger->Open(PathIn(open).c_str(), 3, 1));
        EXPECT_EQ(m_logger->CurrentFile(), DatedFile());
        m_logger->Info(L"opened %s", PathIn(open));
        EXPECT_TRUE(std::filesystem::exists(DatedFile()));
    }
    m_logger->Close();
    EXPECT_EQ(m_logger->CurrentFile(), "");
    // Re-opening appends.
    ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), 3, 1));
    m_logger->WriteText(L"again");
    EXPECT_EQ(Lines(DatedFile()).size(), 4u);
}

TEST_F(Logger, TheOpenFileCannotBeDeleted) {
    ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), 3, 1));
    // While the logger holds the file open, deleting it fails with a sharing violation. After
    // Close the delete succeeds.
    EXPECT_EQ(plat::fs::DeleteFile(plat::fs::Path::FromNative(DatedFile())),
              plat::kErrorSharingViolation);
    m_logger->Close();
    EXPECT_EQ(plat::fs::DeleteFile(plat::fs::Path::FromNative(DatedFile())), 0u);
}

TEST_F(Logger, LevelFilter) {
    const struct {
        int level;
        std::set<std::string> kept;
    } cases[] = {
        {1, {"trace", "debug", "info", "warn", "error", "fatal", "text"}},
        {3, {"info", "warn", "error", "fatal", "text"}},
        {5, {"error", "fatal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // The folder is removed before each case so the file holds only that case's lines.
        std::filesystem::remove_all(m_dir.path() / "log");
        ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), c.level, 1));
        m_logger->Trace(L"%s", L"trace");
        m_logger->Debug(L"%s", L"debug");
        m_logger->Info(L"%s", L"info");
        m_logger->Warn(L"%s", L"warn");
        m_logger->Error(L"%s", L"error");
        m_logger->Fatal(L"%s", L"fatal");
        m_logger->WriteText(L"text");
        std::set<std::string> written;
        for (const std::string& line : Lines(DatedFile()))
            written.insert(TextOf(line));
        // At level 3, trace and debug are dropped. At level 5, WriteText is dropped along with
        // info and warn.
        EXPECT_EQ(written, c.kept);
    }
}

TEST_F(Logger, FinishedTextsAreNeverFormats) {
    ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), 1, 1));
    // Text given with no arguments is written literally, even when it contains format sequences.
    m_logger->WriteText(L"100% %s %d %n");
    m_logger->Info(L"[2019-05-04 13:02:09]代理成功： 模式%d");  // a finished line, no arguments
    // Sequences inside an argument are not expanded a second time. The narrow-string argument in
    // the Error call appears as its own text.
    m_logger->Info(L"服务器名称: %s", L"node %d%s");
    m_logger->Error(L"接口访问异常：%s  %s", "http://127.0.0.1/x", L"超时");
    m_logger->Info(L"登录接口url使用时间：%d", 1234);
    const std::vector<std::string> lines = Lines(DatedFile());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(TextOf(lines[0]), "100% %s %d %n");
    EXPECT_EQ(TextOf(lines[1]), "[2019-05-04 13:02:09]代理成功： 模式%d");
    EXPECT_EQ(TextOf(lines[2]), "服务器名称: node %d%s");
    EXPECT_EQ(TextOf(lines[3]), "接口访问异常：http://127.0.0.1/x  超时");
    EXPECT_EQ(TextOf(lines[4]), "登录接口url使用时间：1234");
    EXPECT_NE(lines[4].find(" INFO "), std::string::npos);
    EXPECT_NE(lines[3].find(" ERROR "), std::string::npos);
}

TEST_F(Logger, CaptureSeesEveryWriteWhileInstalled) {
    {
        plat::LogCapture capture;
        // Not open yet: nothing reaches a file, the capture still sees it, with its level.
        m_logger->Info(L"网卡获取失败");
        ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), 3, 1));
        m_logger->Trace(L"proxy time: %d", 15);  // filtered from the file, not from the capture
        const std::vector<plat::LogRecord> records = capture.Records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].level, plat::LogLevel::kInfo);
        EXPECT_EQ(records[0].text, L"网卡获取失败");
        EXPECT_EQ(records[1].level, plat::LogLevel::kTrace);
        EXPECT_TRUE(capture.Contains(L"proxy time: 15"));
        EXPECT_EQ(capture.Count(L"proxy time"), 1u);
        EXPECT_EQ(capture.Count(L"失败"), 1u);
        // An empty search string matches every record.
        EXPECT_EQ(capture.Count(L""), 2u);
        EXPECT_EQ(capture.Count(L"not logged"), 0u);
        capture.Clear();
        EXPECT_TRUE(capture.Records().empty());
    }
    // With the capture gone, trace is disabled again at level 3.
    EXPECT_FALSE(m_logger->Enabled(plat::LogLevel::kTrace));
    plat::LogCapture later;
    m_logger->Warn(L"w");
    EXPECT_EQ(later.Records().size(), 1u);
    // The file holds only the Warn line: the earlier Info came before Open, and the trace line was
    // filtered out.
    EXPECT_EQ(Lines(DatedFile()).size(), 1u);
}

TEST_F(Logger, UnopenedOrFailedLogWritesNothing) {
    m_logger->Info(L"nowhere");
    EXPECT_EQ(m_logger->CurrentFile(), "");
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "log"));
    // A regular file occupies the folder path, so Open cannot create the log folder and fails.
    std::ofstream(m_dir.file("blocker")) << "a file where the folder should be";
    EXPECT_FALSE(m_logger->Open(PathIn("blocker//log.log").c_str(), 1, 1));
    m_logger->Info(L"still nowhere");
    EXPECT_EQ(m_logger->CurrentFile(), "");
}

TEST_F(Logger, ConcurrentWritersKeepWholeLines) {
    ASSERT_TRUE(m_logger->Open(PathIn("log//log.log").c_str(), 1, 1));
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<plat::WaitHandle> threads;
    // Four threads each write 200 distinct lines. If two writes tore or merged into one line, a
    // text would be missing from the set or its count would fall short of 800.
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(plat::ThreadHandle::Start([this, t] {
            for (int i = 0; i < kLines; ++i)
                m_logger->Info(L"writer %d line %d end", t, i);
        }));
    }
    // With wait-all true, success is reported as kWaitObject0 once every thread has finished.
    ASSERT_EQ(plat::WaitForMultipleObjects(threads, true, plat::kInfinite), plat::kWaitObject0);
    std::set<std::string> texts;
    for (const std::string& line : Lines(DatedFile()))
        texts.insert(TextOf(line));
    EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kLines));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            std::ostringstream want;
            want << "writer " << t << " line " << i << " end";
            ASSERT_EQ(texts.count(want.str()), 1u) << want.str();
        }
    }
}

}  // namespace
