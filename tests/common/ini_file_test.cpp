/*
 * Tests CIniFile on files in the fixture's folder m_dir. It covers where a bare name resolves, the
 * bytes each value type writes and how they read back, defaults for missing entries, the
 * 1023-character read limit, how unsigned reads parse text, and skipping of malformed lines.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "program_folder.h"

namespace {

using namespace std::string_literals;
using SOUI::SStringW;

class IniFileTest : public ProgramFolderTest {};

TEST_F(IniFileTest, PathIsTheProgramFolderPlusTheNameOrTheWholeName) {
    const std::string dirText = m_dir.str();
    const std::wstring folder(dirText.begin(), dirText.end());
    // A bare name is joined to the program folder, which the fixture makes m_dir; a second
    // argument of true takes the name as the whole path.
    EXPECT_EQ(CIniFile(L"config.dat").GetPath().str(), folder + L"config.dat");
    EXPECT_EQ(CIniFile(L"/elsewhere/x.ini", true).GetPath(), L"/elsewhere/x.ini");

    // A program path of 259 characters keeps its folder whole.
    plat::PlatformConfig c = plat::Config();
    const std::string dir = m_dir.str() + std::string(40, 'd') + "/";
    // dir is m_dir with 40 d's and a slash, and the p's fill the rest, so the path is exactly 259
    // characters long.
    c.exePathOverride = dir + std::string(259 - dir.size(), 'p');
    ASSERT_EQ(c.exePathOverride.size(), 259u);
    plat::SetConfig(c);
    EXPECT_EQ(CIniFile(L"user.ini").GetPath().str(),
              std::wstring(dir.begin(), dir.end()) + L"user.ini");
}

TEST_F(IniFileTest, WritesAndReadsBackEveryForm) {
    const CIniFile ini(L"config.dat");
    EXPECT_TRUE(ini.WriteString(L"LOGIN", L"NAME", L"张三"));
    EXPECT_TRUE(ini.WriteInt(L"LOGIN", L"H", -42));
    EXPECT_TRUE(ini.WriteUInt(L"LOGIN", L"U", 4294967295u));
    EXPECT_TRUE(ini.WriteFloat(L"LOGIN", L"F", 1.5));
    // Every write lands under the one [LOGIN] section, in order, each line ending in CR LF, with
    // the float given six decimals and the name stored as the four bytes shown.
    EXPECT_EQ(ReadFile("config.dat"),
              "[LOGIN]\r\nNAME=\xD5\xC5\xC8\xFD\r\nH=-42\r\n"
              "U=4294967295\r\nF=1.500000\r\n");
    // Lower-case section and key names find the upper-case entry, so names match without regard to
    // case.
    EXPECT_EQ(ini.GetString(L"login", L"name", L"x"), L"张三");
    EXPECT_EQ(ini.GetInt(L"LOGIN", L"H", 7), -42);
    EXPECT_EQ(ini.GetUInt(L"LOGIN", L"U", 7), 4294967295u);
    // GetUInt on "1.500000" returns 1, keeping the integer part.
    EXPECT_EQ(ini.GetUInt(L"LOGIN", L"F", 7), 1u);
}

TEST_F(IniFileTest, MissingEntriesGiveTheDefault) {
    const CIniFile ini(L"none.ini");
    EXPECT_EQ(ini.GetString(L"S", L"K", L"dflt"), L"dflt");
    EXPECT_EQ(ini.GetInt(L"S", L"K", 9), 9);
    EXPECT_EQ(ini.GetUInt(L"S", L"K", 12), 12u);
}

TEST_F(IniFileTest, ValuesAreCutTo1023Characters) {
    const CIniFile ini(L"https.dat");
    const std::wstring longValue(1500, L'x');
    ASSERT_TRUE(ini.WriteString(L"NOTICE", L"content", longValue.c_str()));
    // A 1500-character value reads back as 1023 characters, while one of exactly 1023 comes back
    // whole.
    EXPECT_EQ(ini.GetString(L"NOTICE", L"content", L"").GetLength(), 1023);
    const std::wstring fits(1023, L'y');
    ASSERT_TRUE(ini.WriteString(L"NOTICE", L"content", fits.c_str()));
    EXPECT_EQ(ini.GetString(L"NOTICE", L"content", L"").str(), fits);
}

TEST_F(IniFileTest, UnsignedReadsTakeTheNumberOrTheDefault) {
    struct Case {
        const char* text;
        unsigned expected;
    } const cases[] = {
        {"17", 17u}, {"17.9", 17u},      {" 8", 8u},   {"abc", 0u},
        {"", 0u},    {"-1", 5u},         {"1e10", 5u}, {"4294967295", 4294967295u},
        {"nan", 5u}, {"4294967296", 5u}, {"3xyz", 3u},
    };
    // The cases show the integer part kept (17.9 gives 17, 3xyz gives 3) and text with no number
    // giving 0, while a negative value, nan or anything past 4294967295, such as 1e10, gives the
    // default 5.
    for (const Case& c : cases) {
        WriteFile("n.ini", std::string("[S]\r\nK=") + c.text + "\r\n");
        EXPECT_EQ(CIniFile(L"n.ini").GetUInt(L"S", L"K", 5u), c.expected) << c.text;
    }
}

TEST_F(IniFileTest, CorruptLinesAreSkipped) {
    // The s suffix makes the whole literal a std::string, so the embedded zero byte is kept; the
    // bad lines before xm must be skipped without ending the [INFOR] section.
    WriteFile("user.ini",
              "[INFOR]\r\n"s
              "this line has no equals sign\r\n"
              "\xFF\x81\x00\x7F=broken\r\n"
              "=no name\r\n"
              "[unclosed\r\n"
              "xm=1\r\n"
              "auto=no\r\n"s);
    const CIniFile ini(L"user.ini");
    EXPECT_EQ(ini.GetInt(L"INFOR", L"xm", 0), 1);
    EXPECT_EQ(ini.GetString(L"INFOR", L"auto", L""), L"no");
    EXPECT_EQ(ini.GetString(L"INFOR", L"this line has no equals sign", L"d"), L"d");
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails) {
    // Writing into a folder that does not exist returns false.
    EXPECT_FALSE(CIniFile(SStringW(L"no-such-folder/x.ini")).WriteInt(L"S", L"K", 1));
}

}  // namespace
