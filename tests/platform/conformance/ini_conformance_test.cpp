// The profile functions: our engine here, the Windows functions there.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "tests/platform/conformance/conformance.h"

namespace {

namespace ini = plat::ini;
namespace fs = plat::fs;
using IniConformance = conformance::Conformance;

// Reads the file's raw bytes so a test can compare exactly what is on disk; a failed read fails
// the test and yields an empty string.
std::string Read(const std::string& file) {
    std::string bytes;
    EXPECT_EQ(0u, fs::ReadAll(file, &bytes));
    return bytes;
}

// GetString's rules on one file: an unquoted value loses its surrounding spaces, double or single
// quotes are stripped but keep the spaces inside them, section and key names match without regard
// to case, and a missing key, section or file gives the default.
TEST_F(IniConformance, ReadRules) {
    const std::string file = File("config.dat");
    ASSERT_EQ(0u, fs::WriteAll(file,
                               "[Main]\r\n"
                               "Name = plain value  \r\n"
                               "Quoted=\"  spaced  \"\r\n"
                               "Single='2024-01-02 03:04:05'\r\n"
                               "Empty=\r\n"
                               "Number= -42abc\r\n"
                               "Text=abc\r\n"
                               "Hex=0x10\r\n"
                               "Chinese=\xd6\xd0\xce\xc4\r\n"
                               "[main]\r\n"
                               "Name=second section\r\n"));
    struct Row {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    };
    // The file also holds "[main]", which differs from "[Main]" only in case; the MAIN/name row
    // still expects "plain value", so the lookup takes the first matching section and never the
    // later one.
    const std::vector<Row> rows = {
        {L"Main", L"Name", L"plain value"},
        {L"MAIN", L"name", L"plain value"},
        {L"Main", L"Quoted", L"  spaced  "},
        {L"Main", L"Single", L"2024-01-02 03:04:05"},
        {L"Main", L"Empty", L""},
        {L"Main", L"Missing", L"dflt"},
        {L"Nowhere", L"Name", L"dflt"},
        {L"Main", L"Chinese", L"\u4e2d\u6587"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.expected, ini::GetString(row.section, row.key, L"dflt", 1024, file))
            << row.section << "/" << row.key;
    }
    // A file that does not exist gives the default, as a missing key does.
    EXPECT_EQ(L"dflt", ini::GetString(L"Main", L"Missing", L"dflt", 1024, File("none.dat")));
    // The size counts the terminating null: 4 leaves room for three characters, so "plain value"
    // comes back as "pla".
    EXPECT_EQ(L"pla", ini::GetString(L"Main", L"Name", L"", 4, file));

    // GetInt takes the leading signed number and stops at the first other character, so " -42abc"
    // is -42 and "0x10" is read as hexadecimal 16; "abc" gives 0 rather than the default, which
    // only a missing key gets.
    EXPECT_EQ(-42, ini::GetInt(L"Main", L"Number", 7, file));
    EXPECT_EQ(0, ini::GetInt(L"Main", L"Text", 7, file));
    EXPECT_EQ(7, ini::GetInt(L"Main", L"Missing", 7, file));
    EXPECT_EQ(16, ini::GetInt(L"Main", L"Hex", 7, file));
}

// Each write creates what is missing: the first one creates the file and the section, a new key
// goes at the end of its section, and a new section goes at the end of the file.
TEST_F(IniConformance, WritesKeepTheRestOfTheFile) {
    const std::string file = File("user.ini");
    ASSERT_EQ(0u, ini::WriteString(L"INFOR", L"xm", L"\u5f20\u4e09", file));
    ASSERT_EQ(0u, ini::WriteString(L"INFOR", L"auto", L"1", file));
    ASSERT_EQ(0u, ini::WriteString(L"MODE", L"status", L"2", file));
    // New files are in the ANSI code page.
    EXPECT_EQ("[INFOR]\r\nxm=\xd5\xc5\xc8\xfd\r\nauto=1\r\n[MODE]\r\nstatus=2\r\n", Read(file));

    // Names match without regard to case, so this replaces the value of the existing INFOR/xm
    // instead of adding a section; the final read shows the spellings "[INFOR]" and "xm" kept.
    ASSERT_EQ(0u, ini::WriteString(L"infor", L"XM", L"li", file));
    EXPECT_EQ(L"li", ini::GetString(L"INFOR", L"xm", L"", 64, file));
    // A null value deletes only the key; below, a null key and value delete the whole MODE
    // section, which leaves INFOR with its single key.
    ASSERT_EQ(0u, ini::WriteString(L"INFOR", L"auto", nullptr, file));
    EXPECT_EQ(L"gone", ini::GetString(L"INFOR", L"auto", L"gone", 64, file));
    ASSERT_EQ(0u, ini::WriteString(L"MODE", nullptr, nullptr, file));
    EXPECT_EQ("[INFOR]\r\nxm=li\r\n", Read(file));
}

// A new file holds the system's ANSI code page, the one CP_ACP names: the layer's text of
// CP_ACP and the profile functions agree whatever that code page is (a character it lacks is
// "?" in both).
TEST_F(IniConformance, NewFilesAreInTheSystemsCodePage) {
    const std::string file = File("new.ini");
    const std::wstring value = L"caf\u00e9 \u4e2d\u6587";
    ASSERT_EQ(0u, ini::WriteString(L"INFOR", L"xm", value.c_str(), file));
    // The expected bytes come from the layer's own conversion, so the check holds whatever the
    // ANSI code page is.
    const std::string narrowed = plat::ToCodePage(plat::kCpAcp, value);
    EXPECT_EQ("[INFOR]\r\nxm=" + narrowed + "\r\n", Read(file));
    EXPECT_EQ(plat::FromCodePage(plat::kCpAcp, narrowed),
              ini::GetString(L"INFOR", L"xm", L"", 64, file));
}

// A file that starts with the UTF-16LE byte order mark is read as UTF-16, and a write keeps both
// the mark and the encoding.
TEST_F(IniConformance, Utf16FileStaysUtf16) {
    const std::string file = File("https.dat");
    std::string bytes = "\xff\xfe";
    // Each UTF-16 unit goes out little-endian, low byte first, after the FF FE mark.
    for (const char16_t u : std::u16string(u"[NOTICE]\r\nid=\u516c\u544a\r\n")) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    ASSERT_EQ(0u, fs::WriteAll(file, bytes));
    EXPECT_EQ(L"\u516c\u544a", ini::GetString(L"NOTICE", L"id", L"", 64, file));
    ASSERT_EQ(0u, ini::WriteString(L"NOTICE", L"id", L"\u65b0", file));
    const std::string after = Read(file);
    // The size check comes first so that the substr below always has two bytes to compare.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ("\xff\xfe", after.substr(0, 2));
    EXPECT_EQ(L"\u65b0", ini::GetString(L"NOTICE", L"id", L"", 64, file));
}

// A write creates the file but never its folder: a missing parent folder gives path-not-found.
TEST_F(IniConformance, WriteIntoAMissingFolderFails) {
    EXPECT_EQ(plat::kErrorPathNotFound,
              ini::WriteString(L"A", L"b", L"c", File("no-such-folder/x.ini")));
}

}  // namespace
