/*
 * Tests the profile reader and writer against files on disk, checking each result from the direct
 * calls and from a ProfileSnapshot taken of the same file. The fixture fixes both code pages for
 * every test and restores the saved config afterwards. Reads cover section and key matching, quote
 * stripping, buffer cuts, integer parsing, and UTF-16 and code-page text. Writes cover the exact
 * bytes left in the file, deletion by null arguments, and two threads or two processes writing the
 * same file.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

namespace ini = plat::ini;
namespace fs = plat::fs;

// Builds the bytes of a UTF-16LE file: the FF FE byte-order mark, then each 16-bit unit low byte
// first, so a unit 0x1234 becomes 0x34 then 0x12.
std::string Utf16Le(const std::wstring& text) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : plat::ToUtf16(text)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

class IniTest : public ::testing::Test {
protected:
    // m_saved already holds the config from before this change, so TearDown can restore it. Only
    // the two code pages differ from it.
    void SetUp() override {
        plat::PlatformConfig c = m_saved;
        c.ansiCp = 936;
        c.oemCp = 936;
        plat::SetConfig(c);
    }
    void TearDown() override { plat::SetConfig(m_saved); }

    // EXPECT_EQ does not stop the test, so a failed read still returns, possibly with empty bytes,
    // and the caller's comparison fails too.
    std::string Read(const std::string& file) {
        std::string bytes;
        EXPECT_EQ(fs::ReadAll(file, &bytes), 0u);
        return bytes;
    }

    // m_dir must be declared before m_file, because members are initialised in declaration order
    // and m_file is built from m_dir.
    testsupport::TempDir m_dir;
    std::string m_file = m_dir.file("config.dat");
    // Captured when the fixture is constructed, which happens before SetUp changes the config.
    plat::PlatformConfig m_saved = plat::Config();
};

TEST_F(IniTest, ReadRules) {
    // The file mixes CRLF and LF endings, puts a key before any section, indents a section header,
    // and repeats [Main] under another case.
    ASSERT_EQ(fs::WriteAll(m_file,
                           "Stray=before any section\r\n"
                           "[Main]\r\n"
                           "Name = plain value  \r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Single='2024-01-02 03:04:05'\r\n"
                           "OneQuote=\"abc\r\n"
                           "Mixed='abc\"\r\n"
                           "Empty=\r\n"
                           "NoEquals\r\n"
                           "UPPER=Up\r\n"
                           "dup=first\r\n"
                           "dup=second\r\n"
                           "; comment=hidden\r\n"
                           "Eq=a=b\n"
                           "  [Other]\n"
                           "Name=other\n"
                           "[main]\r\n"
                           "late=x\r\n"),
              0u);
    // size is the buffer length in characters, terminator included, so at most size-1 characters
    // come back: size 6 on "plain value" gives "plain", and size 1 or 0 gives "".
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        plat::DWORD size;
        const wchar_t* expected;
    } const cases[] = {
        {L"Main", L"Name", L"d", 1024, L"plain value"},
        {L"main", L"NAME", L"d", 1024, L"plain value"},   // case-insensitive
        {L"Main", L"Quoted", L"d", 1024, L"  spaced  "},  // quotes removed, inside kept
        {L"Main", L"Single", L"d", 1024, L"2024-01-02 03:04:05"},
        {L"Main", L"OneQuote", L"d", 1024, L"\"abc"},
        {L"Main", L"Mixed", L"d", 1024, L"'abc\""},
        {L"Main", L"Empty", L"d", 1024, L""},
        {L"Main", L"NoEquals", L"d", 1024, L"d"},
        {L"Main", L"upper", L"d", 1024, L"Up"},
        {L"Main", L"dup", L"d", 1024, L"first"},  // first match wins
        {L"Main", L"; comment", L"d", 1024, L"d"},
        {L"Main", L"Eq", L"d", 1024, L"a=b"},
        {L"Other", L"Name", L"d", 1024, L"other"},
        {L"main", L"late", L"d", 1024, L"d"},  // only the first [main] is searched
        {L"Main", L"Stray", L"d", 1024, L"d"},
        {L"Main", L"missing", L"def  ", 1024, L"def"},  // default loses trailing blanks
        {L"Missing", L"Name", nullptr, 1024, L""},
        {L"Main", L"Name", L"d", 6, L"plain"},  // the buffer size cuts
        {L"Main", L"Single", L"d", 3, L"20"},
        {L"Main", L"missing", L"default", 4, L"def"},
        {L"Main", L"Name", L"d", 1, L""},
        {L"Main", L"Name", L"d", 0, L""},
    };
    // The snapshot is taken once, after the file is written. Each case must give the same answer
    // from the snapshot as from the direct call.
    const ini::ProfileSnapshot snapshot(m_file);
    for (const auto& c : cases) {
        EXPECT_EQ(ini::GetString(c.section, c.key, c.def, c.size, m_file), c.expected)
            << c.section << "/" << c.key << " size " << c.size;
        EXPECT_EQ(snapshot.GetString(c.section, c.key, c.def, c.size), c.expected)
            << "snapshot " << c.section << "/" << c.key << " size " << c.size;
    }
}

TEST_F(IniTest, IntegerRules) {
    // Values cover a number followed by text, signs, a quoted number, one past the int range, hex
    // and binary prefixes, and a value with no digits.
    ASSERT_EQ(fs::WriteAll(m_file,
                           "[N]\r\nnum=42abc\r\nneg=-17\r\nplus=+5\r\ntext=abc\r\n"
                           "empty=\r\nquoted='7'\r\nbig=4294967295\r\nhex=0x10\r\nbin=0b101\r\n"),
              0u);
    // Worked results: "42abc" stops at the first non-digit, giving 42. "4294967295" comes back as
    // -1. An empty value gives the default 99, while "abc" gives 0.
    struct Case {
        const wchar_t* key;
        int expected;
    } const cases[] = {
        {L"num", 42},   {L"neg", -17}, {L"plus", 5}, {L"text", 0}, {L"empty", 99},
        {L"quoted", 7}, {L"big", -1},  {L"hex", 16}, {L"bin", 5},  {L"missing", 99},
    };
    const ini::ProfileSnapshot snapshot(m_file);
    for (const auto& c : cases) {
        EXPECT_EQ(ini::GetInt(L"N", c.key, 99, m_file), c.expected) << c.key;
        EXPECT_EQ(snapshot.GetInt(L"N", c.key, 99), c.expected) << "snapshot " << c.key;
    }
    // A file that does not exist gives the defaults for both integer and string reads.
    EXPECT_EQ(ini::GetInt(L"N", L"num", 99, m_dir.file("none.ini")), 99);
    EXPECT_EQ(ini::GetString(L"N", L"num", L"d", 1024, m_dir.file("none.ini")), L"d");
}

// A snapshot answers for the file as it was read: later writes do not reach it, and a file
// that was missing gives the defaults; UTF-16 and code-page files read as the calls read them.
TEST_F(IniTest, SnapshotKeepsTheFileAsRead) {
    // Taken before the file exists, so this snapshot keeps answering with defaults after the file
    // is written.
    const ini::ProfileSnapshot missing(m_file);
    ASSERT_EQ(fs::WriteAll(m_file, "[S]\r\nname=\xD6\xD0\r\nport=80\r\n"), 0u);
    const ini::ProfileSnapshot before(m_file);
    // This write changes the file after `before` was taken. Only a new snapshot sees 81.
    ASSERT_EQ(ini::WriteString(L"S", L"port", L"81", m_file), 0u);
    EXPECT_EQ(before.GetInt(L"S", L"port", 0), 80);
    EXPECT_EQ(before.GetString(L"S", L"name", L"", 1024), L"\u4E2D");
    EXPECT_EQ(ini::ProfileSnapshot(m_file).GetInt(L"S", L"port", 0), 81);
    // The trailing blank of the default is trimmed here as well, as it is in the direct reads.
    EXPECT_EQ(missing.GetString(L"S", L"name", L"none ", 1024), L"none");
    EXPECT_EQ(missing.GetInt(L"S", L"port", 7), 7);
    const std::string wide = m_dir.file("wide.ini");
    ASSERT_EQ(fs::WriteAll(wide, Utf16Le(L"[S]\r\nname=\u4E2D\u6587\r\n")), 0u);
    EXPECT_EQ(ini::ProfileSnapshot(wide).GetString(L"S", L"name", L"", 1024), L"\u4E2D\u6587");
}

TEST_F(IniTest, WritesCreateFileSectionAndKeyInWindowsLayout) {
    // Writing to a file that does not exist creates it with a section header and CRLF line
    // endings.
    ASSERT_EQ(ini::WriteString(L"LOGIN", L"H", L"123", m_file), 0u);
    EXPECT_EQ(Read(m_file), "[LOGIN]\r\nH=123\r\n");
    ASSERT_EQ(ini::WriteString(L"NOTICE", L"TIP", L"1", m_file), 0u);
    // "login" matches the existing [LOGIN] section regardless of case, so NAME is added there, not
    // in a new section.
    ASSERT_EQ(ini::WriteString(L"login", L"NAME", L"bob", m_file), 0u);
    ASSERT_EQ(ini::WriteString(L"LOGIN", L"h", L"456", m_file), 0u);  // in place, spelling kept
    // New keys are appended at the end of their section and new sections at the end of the file. A
    // replaced key keeps the spelling it already had.
    EXPECT_EQ(Read(m_file), "[LOGIN]\r\nH=456\r\nNAME=bob\r\n[NOTICE]\r\nTIP=1\r\n");
    EXPECT_EQ(ini::GetString(L"LOGIN", L"H", L"", 1024, m_file), L"456");
}

TEST_F(IniTest, WritesKeepTheRestOfTheFile) {
    // The file has LF endings, an indented key with padded blanks, a blank line, and a last line
    // with no line ending.
    ASSERT_EQ(fs::WriteAll(m_file,
                           "; settings\n"
                           "[A]\n"
                           "  x = 1  \n"
                           "\n"
                           "[B]\n"
                           "y=2"),
              0u);
    ASSERT_EQ(ini::WriteString(L"A", L"new", L"n", m_file), 0u);
    ASSERT_EQ(ini::WriteString(L"A", L"X", L"one", m_file), 0u);
    ASSERT_EQ(ini::WriteString(L"B", L"z", L"3", m_file), 0u);
    // The rewritten x line loses its padding but keeps its LF. Inserted lines use CRLF, with new=n
    // going after A's last key and before the blank line. A CRLF is added to the unterminated y=2
    // before z=3 is appended.
    EXPECT_EQ(Read(m_file),
              "; settings\n"
              "[A]\n"
              "x=one\n"
              "new=n\r\n"
              "\n"
              "[B]\n"
              "y=2\r\n"
              "z=3\r\n");
}

TEST_F(IniTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
    // Each of the three sections holds at least one key, so deleting a whole section is visible.
    ASSERT_EQ(fs::WriteAll(m_file, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n"), 0u);
    ASSERT_EQ(ini::WriteString(L"a", L"K", nullptr, m_file), 0u);
    // A null key removes section B together with its keys. The null value in the call before
    // removes only key k, found regardless of case.
    ASSERT_EQ(ini::WriteString(L"B", nullptr, nullptr, m_file), 0u);
    // Deleting a key from a section that does not exist succeeds and leaves the file unchanged.
    ASSERT_EQ(ini::WriteString(L"Nope", L"k", nullptr, m_file), 0u);
    EXPECT_EQ(Read(m_file), "[A]\r\nj=2\r\n[C]\r\nc=1\r\n");
    // A null section is the only call here that is rejected.
    EXPECT_EQ(ini::WriteString(nullptr, L"k", L"v", m_file), plat::kErrorInvalidParameter);
}

TEST_F(IniTest, LongValueIsCutAt1023) {
    const std::wstring value(1500, L'v');
    // All 1500 characters are stored. The 1024-character read is cut to 1023, and the
    // 2000-character read returns the full value.
    ASSERT_EQ(ini::WriteString(L"S", L"long", value.c_str(), m_file), 0u);
    EXPECT_EQ(ini::GetString(L"S", L"long", L"", 1024, m_file), value.substr(0, 1023));
    EXPECT_EQ(ini::GetString(L"S", L"long", L"", 2000, m_file), value);
}

TEST_F(IniTest, MissingFolderGivesError3) {
    // The parent folder does not exist. The write must fail with path-not-found and must not
    // create that folder.
    const std::string file = m_dir.file("missing") + "/user.ini";
    EXPECT_EQ(ini::WriteString(L"S", L"k", L"v", file), plat::kErrorPathNotFound);
    EXPECT_FALSE(fs::Exists(m_dir.file("missing"), true));
    EXPECT_EQ(ini::GetString(L"S", L"k", L"d", 1024, file), L"d");
}

TEST_F(IniTest, AnsiFilesAreGbk) {
    // A file written by the Windows program: GBK bytes.
    ASSERT_EQ(fs::WriteAll(m_file, "[NOTICE]\r\ntitle=\xCD\xA8\xD6\xAA\r\n"), 0u);
    // A file with no byte-order mark is decoded with the code page set in SetUp.
    EXPECT_EQ(ini::GetString(L"NOTICE", L"title", L"", 1024, m_file), L"通知");
    // The key is new, so it is appended to [NOTICE] and encoded with that same code page. The
    // section and key names in the next call are encoded the same way.
    ASSERT_EQ(ini::WriteString(L"NOTICE", L"content", L"中文内容\\@n第二行", m_file), 0u);
    // Not in GBK: a '?' for each half of its surrogate pair, as Windows writes it.
    ASSERT_EQ(ini::WriteString(L"节", L"键", L"\U0001F600", m_file), 0u);
    EXPECT_EQ(Read(m_file),
              "[NOTICE]\r\ntitle=\xCD\xA8\xD6\xAA\r\n"
              "content=\xD6\xD0\xCE\xC4\xC4\xDA\xC8\xDD\\@n\xB5\xDA\xB6\xFE\xD0\xD0\r\n"
              "[\xBD\xDA]\r\n\xBC\xFC=??\r\n");
    // Once written, the replacement characters are plain text and read back as they are.
    EXPECT_EQ(ini::GetString(L"节", L"键", L"", 1024, m_file), L"??");
}

TEST_F(IniTest, Utf16FileRoundTrip) {
    ASSERT_EQ(fs::WriteAll(m_file, Utf16Le(L"[S]\r\nname=中文\r\n")), 0u);
    EXPECT_EQ(ini::GetString(L"s", L"NAME", L"", 1024, m_file), L"中文");
    // A file that starts with the UTF-16 byte-order mark stays UTF-16 after writes, so the
    // character outside the code page survives the round trip.
    ASSERT_EQ(ini::WriteString(L"S", L"emoji", L"\U0001F600", m_file), 0u);
    ASSERT_EQ(ini::WriteString(L"T", L"k", L"v", m_file), 0u);
    EXPECT_EQ(Read(m_file), Utf16Le(L"[S]\r\nname=中文\r\nemoji=\U0001F600\r\n[T]\r\nk=v\r\n"));
    EXPECT_EQ(ini::GetString(L"S", L"emoji", L"", 1024, m_file), L"\U0001F600");
    // "v" has no digits, so the integer read gives 0 rather than the default 5.
    EXPECT_EQ(ini::GetInt(L"T", L"k", 5, m_file), 0);
}

TEST_F(IniTest, ConcurrentWritersLoseNothing) {
    constexpr int kWrites = 200;
    // Both threads read, change and rewrite the same file. A key is lost if one thread's rewrite
    // is built from a read taken before the other thread's write.
    auto writer = [this](const wchar_t* prefix) {
        for (int i = 0; i < kWrites; ++i) {
            const std::wstring key = prefix + std::to_wstring(i);
            EXPECT_EQ(ini::WriteString(L"S", key.c_str(), std::to_wstring(i).c_str(), m_file), 0u);
        }
    };
    std::thread a(writer, L"a");
    std::thread b(writer, L"b");
    a.join();
    b.join();
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(ini::GetInt(L"S", (L"a" + std::to_wstring(i)).c_str(), -1, m_file), i);
        EXPECT_EQ(ini::GetInt(L"S", (L"b" + std::to_wstring(i)).c_str(), -1, m_file), i);
    }
}

TEST_F(IniTest, ConcurrentProcessesLoseNothing) {
    constexpr int kWrites = 100;
    auto write = [this](const wchar_t* prefix) {
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            const std::wstring key = prefix + std::to_wstring(i);
            // The write runs before `&& ok`, so a failure does not skip the writes that follow it.
            ok = ini::WriteString(L"P", key.c_str(), L"1", m_file) == 0 && ok;
        }
        return ok;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child without running the parent's test teardown or atexit handlers in the
    // copied process. The exit status reports whether every write succeeded.
    if (child == 0)
        _exit(write(L"child") ? 0 : 1);
    EXPECT_TRUE(write(L"parent"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Each key written by either process must be present, which shows the file writes are
    // serialised between processes as well.
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(ini::GetInt(L"P", (L"child" + std::to_wstring(i)).c_str(), 0, m_file), 1) << i;
        EXPECT_EQ(ini::GetInt(L"P", (L"parent" + std::to_wstring(i)).c_str(), 0, m_file), 1) << i;
    }
}

}  // namespace
