/*
 * WideToAnsi and AnsiToWide are tested under code pages chosen for each test, with the original
 * platform config put back afterwards. Every conversion stops at the first NUL. GBK text survives
 * a round trip when both pages are 936. When the pages differ, WideToAnsi writes through the OEM
 * page while AnsiToWide reads through the ANSI page, so a round trip can change the text.
 */
#include "common/text_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/config.h"

namespace {

using namespace std::string_literals;

// The config is copied when the fixture is built and restored in TearDown, so the pages set by Use
// never leak into another test.
class CodePages : public ::testing::Test {
protected:
    void TearDown() override { plat::SetConfig(m_saved); }
    void Use(plat::UINT oem, plat::UINT ansi) {
        plat::PlatformConfig c = m_saved;
        c.oemCp = oem;
        c.ansiCp = ansi;
        plat::SetConfig(c);
    }
    plat::PlatformConfig m_saved = plat::Config();
};

TEST_F(CodePages, ConversionsEndAtTheFirstNul) {
    Use(936, 936);
    EXPECT_EQ(WideToAnsi(L""), "");
    // The s suffix keeps the embedded NUL inside the string's length, so the cut comes from the
    // conversion and not from the literal.
    EXPECT_EQ(WideToAnsi(L"a\0b"s), "a");
    EXPECT_EQ(AnsiToWide("x\0y"s), L"x");
    EXPECT_EQ(CipherAnsiToWide("\0abc"s), L"");
}

TEST_F(CodePages, ChineseTextRoundTripsInGbk) {
    Use(936, 936);
    const std::wstring text = L"代理成功： 模式1";
    const std::string bytes = WideToAnsi(text);
    EXPECT_EQ(bytes,
              "\xB4\xFA\xC0\xED\xB3\xC9\xB9\xA6\xA3\xBA \xC4\xA3\xCA\xBD"
              "1");
    EXPECT_EQ(AnsiToWide(bytes), text);
    EXPECT_EQ(CipherAnsiToWide(bytes), text);
}

TEST_F(CodePages, DifferentPagesLoseWhatTheOemPageCannotHold) {
    Use(437, 1252);
    // The OEM page 437 cannot encode the CJK character, so that character comes out as '?'.
    EXPECT_EQ(WideToAnsi(L"ab中"), "ab?");
    EXPECT_EQ(AnsiToWide("\xE9"), L"\u00E9");                 // read in 1252
    EXPECT_NE(AnsiToWide(WideToAnsi(L"\u00E9")), L"\u00E9");  // 437 writes another byte
}

}  // namespace
