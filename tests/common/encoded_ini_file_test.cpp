/*
 * Checks the store that keeps values in a plain INI file under scrambled names. Sections, keys and
 * values are written as hexadecimal of their text scrambled with a key, through XorHexEncode and
 * StoreKey(). The fixture's WriteRaw puts an unencoded value under scrambled names with CIniFile,
 * so tests can plant empty or malformed values. The tests then tell missing entries from broken
 * ones, round-trip values, and check the file's text line by line.
 */
#include "common/encoded_ini_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>

#include "common/ini_file.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "program_folder.h"

namespace {

using SOUI::SStringW;

class EncodedIniFileTest : public ProgramFolderTest {
protected:
    // Writes a raw value under the scrambled section and key.
    void WriteRaw(const std::string& section, const std::string& key, const std::wstring& raw) {
        // The names are encoded just as the store encodes them, so Read finds the entry; only the
        // value skips the encoding.
        const std::string s = XorHexEncode(StoreKey(), section);
        const std::string k = XorHexEncode(StoreKey(), key);
        ASSERT_TRUE(CIniFile(L"user.ini")
                        .WriteString(SStringW(std::wstring(s.begin(), s.end())),
                                     SStringW(std::wstring(k.begin(), k.end())), SStringW(raw)));
    }
};

TEST_F(EncodedIniFileTest, MissingEmptyAndMalformedEntriesAreToldApart) {
    const CEncodedIniFile store(L"user.ini", StoreKey());
    EXPECT_EQ(store.Read(L"1", "status", "AUTOMODE"), L"1");  // no file

    WriteRaw("status", "OTHER", L"31");
    EXPECT_EQ(store.Read(L"1", "status", "AUTOMODE"), L"1");  // no entry

    struct Case {
        const wchar_t* raw;
        const wchar_t* expected;
    } const cases[] = {
        {L"", L""},      // present and empty
        {L"\"\"", L""},  // quoted empty
        {L"6G", L""},    // a letter beyond F
        {L"ABC", L""},   // odd length
    };
    // Each case overwrites the same entry. A value that is present but cannot be decoded reads as
    // empty, not as the default that a missing file or entry gives.
    for (const Case& c : cases) {
        WriteRaw("status", "AUTOMODE", c.raw);
        EXPECT_EQ(store.Read(L"1", "status", "AUTOMODE"), c.expected) << c.raw;
    }
    // Lower-case hexadecimal reads too.
    std::string hex = XorHexEncode(StoreKey(), "0");
    for (char& ch : hex)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    WriteRaw("status", "AUTOMODE", std::wstring(hex.begin(), hex.end()));
    EXPECT_EQ(store.Read(L"1", "status", "AUTOMODE"), L"0");
}

TEST_F(EncodedIniFileTest, ValuesRoundTripAndNeedTheSameKey) {
    const CEncodedIniFile store(L"user.ini", StoreKey());
    const struct {
        std::string section, key;
        SStringW value;
    } entries[] = {
        {"LOGIN", "USERS", L"alice|张三|"},
        {"alice", "PASS", SStringW(std::wstring(511, L'p'))},  // the longest that fits
        {"status", "MODE", L"2"},
    };
    for (const auto& e : entries)
        ASSERT_TRUE(store.Write(e.value, e.section, e.key));
    for (const auto& e : entries)
        EXPECT_EQ(store.Read(L"-", e.section, e.key), e.value) << e.section << "/" << e.key;

    // 'A' ^ 'B' ^ 'C' folds to another byte than the store key: nothing is found.
    const CEncodedIniFile other(L"user.ini", "ABC");
    EXPECT_EQ(other.Read(L"-", "status", "MODE"), L"-");

    // Plain entries of the same file are untouched by the scrambled ones.
    ASSERT_TRUE(CIniFile(L"user.ini").WriteString(L"INFOR", L"xm", L"1"));
    EXPECT_EQ(store.Read(L"-", "status", "MODE"), L"2");
    EXPECT_EQ(CIniFile(L"user.ini").GetInt(L"INFOR", L"xm", 0), 1);
}

TEST_F(EncodedIniFileTest, SectionsAndKeysOnDiskAreUpperCaseHexadecimal) {
    const CEncodedIniFile store(L"user.ini", StoreKey());
    ASSERT_TRUE(store.Write(L"0", "status", "AUTOMODE"));
    ASSERT_TRUE(store.Write(L"1", "bob", "BPASS"));
    const std::string text = ReadFile("user.ini");
    const std::regex line(R"(\[[0-9A-F]+\]|[0-9A-F]+=[0-9A-F]+)");
    size_t start = 0;
    int lines = 0;
    // Each line must end in "\r\n", the last one too. Each must be a section header or an entry,
    // all in upper-case hexadecimal, and a blank line fails the match.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line))
            << text.substr(start, end - start);
        start = end + 2;
        ++lines;
    }
    // Two sections with one entry each give four lines.
    EXPECT_EQ(lines, 4);
    // The header matches XorHexEncode's output exactly, so the store names sections with the same
    // encoding the tests use.
    EXPECT_NE(text.find("[" + XorHexEncode(StoreKey(), "status") + "]"), std::string::npos);
}

}  // namespace
