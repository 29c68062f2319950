/*
 * Tests the in-memory log line buffer. Each added text gets a bracketed local-time stamp, has its
 * secrets masked, is kept in order and is also passed to the log, where plat::LogCapture
 * intercepts it. AfterStamp strips the stamp so that the checks compare only the text. Other tests
 * cover joining with CRLF, the length cut, concurrent writers, the shared instance living on after
 * its teardown, and the masking done by the global logger.
 */
#include "common/log_buffer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/masked_logger.h"
#include "platform/logger.h"

namespace {

using SOUI::SStringW;

// Matches a four-digit year followed by a two-digit month, day, hour, minute and second, all
// inside one pair of square brackets.
const std::wregex kStamp(LR"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\])");

// The text of a line after its stamp.
std::wstring AfterStamp(const SStringW& line) {
    std::wsmatch m;
    const std::wstring s = line.str();
    // A line with no stamp, or with a stamp that is not at its start, yields a marker text that no
    // expectation equals, so the comparison fails instead of passing by chance.
    if (!std::regex_search(s, m, kStamp) || m.position(0) != 0)
        return L"<no stamp>";
    return s.substr(static_cast<size_t>(m.length(0)));
}

TEST(LogTimeStamp, HasTheBracketedLocalTimeForm) {
    const SStringW stamp = GetLogTimeStamp();
    EXPECT_TRUE(std::regex_match(stamp.str(), kStamp)) << stamp.str().size();
}

TEST(LogBuffer, LinesAreStampPlusTextAndReachTheLogUnchanged) {
    plat::LogCapture capture;
    CLogBuffer buffer;
    // The argument itself contains %d and a bare %, and the test expects it to be inserted
    // verbatim, not formatted a second time.
    buffer.AddFormat(L"服务器名称: %s", L"node %d 100%");
    // Add stores its text as it is, so a format specifier in it stays literal.
    buffer.Add(L"代理成功： 模式%d");
    buffer.AddFormat(L"代理开始： 模式%d", 2);

    const std::vector<SStringW> lines = buffer.GetLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(AfterStamp(lines[0]), L"服务器名称: node %d 100%");
    EXPECT_EQ(AfterStamp(lines[1]), L"代理成功： 模式%d");
    EXPECT_EQ(AfterStamp(lines[2]), L"代理开始： 模式2");

    // AddFormat logs the whole line, Add the text alone; both as plain text at Info.
    const std::vector<plat::LogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, lines[0].str());
    EXPECT_EQ(records[1].text, L"代理成功： 模式%d");
    EXPECT_EQ(records[2].text, lines[2].str());
    for (const plat::LogRecord& r : records)
        EXPECT_EQ(r.level, plat::LogLevel::kInfo);
}

TEST(LogBuffer, JoinAppendsEveryLineWithCrLf) {
    CLogBuffer buffer;
    SStringW out(L"kept");
    // With no lines, Join still succeeds and appends nothing to the text the string already holds.
    EXPECT_TRUE(buffer.Join(out));
    EXPECT_EQ(out, L"kept");

    buffer.Add(L"one");
    buffer.Add(L"two");
    const std::vector<SStringW> lines = buffer.GetLines();
    out.Empty();
    EXPECT_TRUE(buffer.Join(out));
    // Every line, the last one included, is followed by CRLF.
    EXPECT_EQ(out, lines[0] + L"\r\n" + lines[1] + L"\r\n");

    buffer.Clear();
    EXPECT_TRUE(buffer.GetLines().empty());
}

TEST(LogBuffer, SecretsAreMaskedInTheBufferAndTheLog) {
    plat::LogCapture capture;
    CLogBuffer buffer;
    // The password and token values are masked after formatting, and neither original value
    // reaches the captured log.
    buffer.AddFormat(L"提交 %s", L"username=u&password=9F3A&token=abc");
    buffer.Add(L"{\"token\":\"abc\"}");
    const std::vector<SStringW> lines = buffer.GetLines();
    EXPECT_EQ(AfterStamp(lines[0]), L"提交 username=u&password=***&token=***");
    EXPECT_EQ(AfterStamp(lines[1]), L"{\"token\":\"***\"}");
    EXPECT_FALSE(capture.Contains(L"9F3A"));
    EXPECT_FALSE(capture.Contains(L"abc"));
}

TEST(LogBuffer, FormattedTextIsCutTo2047Characters) {
    CLogBuffer buffer;
    buffer.AddFormat(L"%s", std::wstring(5000, L'x'));
    // An argument of 5000 characters is cut so that the text after the stamp is 2047 characters
    // long.
    EXPECT_EQ(AfterStamp(buffer.GetLines()[0]).size(), 2047u);
}

TEST(LogBuffer, ConcurrentAddsKeepEveryLineWhole) {
    plat::LogCapture capture;  // keeps the lines out of any log file
    CLogBuffer buffer;
    std::vector<std::thread> threads;
    // Eight threads each add 500 numbered lines, 4000 in all, and the parse below checks that
    // every line is whole.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&buffer, t] {
            for (int i = 0; i < 500; ++i)
                buffer.AddFormat(L"thread %d line %d", t, i);
        });
    }
    for (std::thread& th : threads)
        th.join();
    const std::vector<SStringW> lines = buffer.GetLines();
    ASSERT_EQ(lines.size(), 4000u);
    std::vector<int> next(8, 0);
    for (const SStringW& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(swscanf(AfterStamp(line).c_str(), L"thread %d line %d", &t, &i), 2);
        // next[t] holds the number that thread t must have written next, so a lost, duplicated or
        // reordered line from one thread fails here.
        EXPECT_EQ(i, next[static_cast<size_t>(t)]++);  // each thread's lines in order
    }
}

TEST(LogBuffer, TheInstanceOutlivesItsTeardown) {
    CLogBuffer* buffer = CLogBuffer::GetInstance();
    EXPECT_EQ(buffer, CLogBuffer::GetInstance());
    buffer->Add(L"before");
    // After teardown the pointer still names a usable object whose lines were emptied; the final
    // Clear leaves the shared instance empty.
    CLogBuffer::DestroyInstance();
    EXPECT_TRUE(buffer->GetLines().empty());
    buffer->Add(L"a late writer");  // still a valid object
    EXPECT_EQ(buffer->GetLines().size(), 1u);
    buffer->Clear();
}

TEST(MaskedLogger, MasksEveryWrite) {
    plat::LogCapture capture;
    g_logger->Info(L"login body %s", L"username=u&password=ABCD");
    g_logger->WriteText(L"{\"token\":\"xyz\"}");
    // With no arguments, the percent sign passes through as plain text.
    g_logger->Error(L"100% plain");
    EXPECT_TRUE(capture.Contains(L"login body username=u&password=***"));
    EXPECT_TRUE(capture.Contains(L"{\"token\":\"***\"}"));
    EXPECT_TRUE(capture.Contains(L"100% plain"));
    EXPECT_FALSE(capture.Contains(L"ABCD"));
}

}  // namespace
