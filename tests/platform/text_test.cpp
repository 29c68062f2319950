#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/src/text_icu.h"

namespace {

// Sets the code pages for one test and puts the configuration back afterwards.
class CodePages : public ::testing::Test {
protected:
    void TearDown() override { plat::SetConfig(m_saved); }
    void Use(plat::UINT oem, plat::UINT ansi) {
        plat::PlatformConfig c = m_saved;
        c.oemCp = oem;
        c.ansiCp = ansi;
        plat::SetConfig(c);
    }

private:
    plat::PlatformConfig m_saved = plat::Config();
};

struct CodePageCase {
    plat::UINT cp;
    std::wstring wide;
    std::string bytes;
};

TEST(TextTest, CodePagesConvertBothWays) {
    const CodePageCase cases[] = {
        {936, L"中文abc",
         "\xD6\xD0\xCE\xC4"
         "abc"},
        {936, L"\u20AC", "\x80"},  // the Windows table's euro sign
        {1252, L"café \u20AC", "caf\xE9 \x80"},
        {437, L"café", "caf\x82"},
        {65001, L"中\U0001F600", "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {54936, L"\U0001F600", "\x94\x39\xFC\x36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(plat::ToCodePage(c.cp, c.wide), c.bytes);
        EXPECT_EQ(plat::FromCodePage(c.cp, c.bytes), c.wide);
    }
}

// ASCII text in the code pages that keep it is converted without a converter: the result must
// be the converter's, for every ASCII character (control characters and NUL included).
TEST(TextTest, AsciiTextConvertsAsTheConverterDoes) {
    std::string bytes;
    for (int c = 0; c < 0x80; ++c)
        bytes.push_back(static_cast<char>(c));
    const std::wstring wide(bytes.begin(), bytes.end());
    for (const plat::UINT cp :
         {874u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u}) {
        SCOPED_TRACE(cp);
        std::wstring converterWide;
        bool invalid = true;
        ASSERT_TRUE(plat::icuconv::Widen(cp, bytes, &converterWide, &invalid));
        EXPECT_FALSE(invalid);
        std::string converterBytes;
        ASSERT_TRUE(plat::icuconv::Narrow(cp, wide, &converterBytes));
        EXPECT_EQ(plat::FromCodePage(cp, bytes), converterWide);
        EXPECT_EQ(plat::ToCodePage(cp, wide), converterBytes);
        // One character outside ASCII takes the converter's road for the whole text.
        EXPECT_EQ(plat::ToCodePage(cp, wide + L"\u00A0x").substr(0, 0x80), converterBytes);
    }
}

TEST(TextTest, UnmappableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(plat::ToCodePage(1252, L"a中b"), "a?b");
    // A character above U+FFFF: one '?' per UTF-16 unit, through ICU (936) and through iconv
    // (28591, which ICU has no converter of).
    EXPECT_EQ(plat::ToCodePage(936, L"x\U0001F600y"), "x??y");
    EXPECT_EQ(plat::ToCodePage(28591, L"x\U0001F600\u00e9"), "x??\xe9");
    EXPECT_EQ(plat::ToCodePage(936, std::wstring(1, wchar_t(0xD800))), "?");
    // A lead byte at the end has no trail; one followed by a byte that is no trail byte takes
    // it along: one '?' for the two, as Windows reads them.
    EXPECT_EQ(plat::FromCodePage(936, "a\x81"), L"a?");
    EXPECT_EQ(plat::FromCodePage(936,
                                 "\x81"
                                 "0z"),
              L"?z");
    EXPECT_EQ(plat::ToCodePage(936, L"\u05D0\u0E01"), "??");  // nothing maps, no best fit
    EXPECT_EQ(plat::ToCodePage(12345, L"abc"), "");           // no such code page
}

TEST(TextTest, CodePage936KeepsTheWindowsPrivateUsePairs) {
    // The edges of the user-defined areas AAA1-AFFE, F8A1-FEFE and A140-A7A0, and the other
    // pairs the Windows table sends to the Private Use Area.
    const CodePageCase cases[] = {
        {936, L"\uE000", "\xAA\xA1"},
        {936, L"\uE233", "\xAF\xFE"},
        {936, L"\uE234", "\xF8\xA1"},
        {936, L"\uE4C5", "\xFE\xFE"},
        {936, L"\uE4C6", "\xA1\x40"},
        {936, L"\uE765", "\xA7\xA0"},
        {936, L"\uE864", "\xFE\xA0"},
        {936, L"\uF8F5", "\xFF"},
        {936, L"a\uE000\u4E2D\uF8F5z", "a\xAA\xA1\xD6\xD0\xFFz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.wide));
        EXPECT_EQ(plat::ToCodePage(c.cp, c.wide), c.bytes);
        EXPECT_EQ(plat::FromCodePage(c.cp, c.bytes), c.wide);
    }
    plat::DWORD err = 0;
    EXPECT_EQ(plat::MultiByteToWideChar(936, plat::kMbErrInvalidChars, "\xAA\xA1\xFF", 3, nullptr,
                                        0, &err),
              2);  // nothing invalid
}

TEST(TextTest, CodePage936NarrowsWithTheWindowsBestFit) {
    const struct {
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {L"\u00A5", "\xA3\xA4"},  // yen sign -> fullwidth yen sign
        {L"\u00B2", "2"},         // superscript two
        {L"\u00AA", "a"},         // feminine ordinal indicator
        {L"\uF900", "\xD8\x4D"},  // CJK compatibility ideograph -> the unified one
        {L"pa\u00B2ss\u00A5", "pa2ss\xA3\xA4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::WideToUtf8(c.wide));
        EXPECT_EQ(plat::ToCodePage(plat::kCpAcp, c.wide), c.bytes);
    }
    // Best fit is one way: the bytes read back as the character they stand for.
    EXPECT_EQ(plat::FromCodePage(936, "\xD8\x4D"), L"\u8C48");
}

TEST_F(CodePages, OemAndAnsiDifferenceLosesText) {
    // WideToAnsi narrows with the OEM code page, AnsiToWide widens with the ANSI one.
    Use(437, 1252);
    const std::string narrowed = plat::ToCodePage(plat::kCpOemCp, L"café 中");
    EXPECT_EQ(narrowed, "caf\x82 ?");
    EXPECT_EQ(plat::FromCodePage(plat::kCpAcp, narrowed), L"caf\u201A ?");

    Use(936, 936);
    const std::string gbk = plat::ToCodePage(plat::kCpOemCp, L"café 中");
    EXPECT_EQ(plat::FromCodePage(plat::kCpAcp, gbk), L"café 中");
}

TEST_F(CodePages, WindowsCallShapesKeepTheSizeProtocol) {
    Use(936, 936);
    const wchar_t withNul[] = L"中a\0tail";
    plat::DWORD err = 0;
    // -1: ends at the first NUL, the size counts the terminator.
    const int size = plat::WideCharToMultiByte(plat::kCpOemCp, withNul, -1, nullptr, 0, &err);
    ASSERT_EQ(size, 4);
    std::string buf(size, 'x');
    EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpOemCp, withNul, -1, buf.data(), size, &err), 4);
    EXPECT_EQ(buf, std::string("\xD6\xD0"
                               "a\0",
                               4));
    EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpOemCp, withNul, -1, buf.data(), 2, &err), 0);
    EXPECT_EQ(err, plat::kErrorInsufficientBuffer);
    EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpOemCp, withNul, 0, nullptr, 0, &err), 0);
    EXPECT_EQ(err, plat::kErrorInvalidParameter);
    EXPECT_EQ(plat::WideCharToMultiByte(777, withNul, -1, nullptr, 0, &err), 0);
    EXPECT_EQ(err, plat::kErrorInvalidParameter);

    std::wstring wide(3, L'x');
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpAcp, 0, "\xD6\xD0z", -1, nullptr, 0, &err), 3);
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpAcp, 0, "\xD6\xD0z", -1, wide.data(), 3, &err), 3);
    EXPECT_EQ(wide, std::wstring(L"中z\0", 3));

    // UTF-8 without the strict flag replaces; with it fails with 1113.
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpUtf8, 0, "a\xC3", 2, nullptr, 0, &err), 2);
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpUtf8, plat::kMbErrInvalidChars, "a\xC3", 2,
                                        nullptr, 0, &err),
              0);
    EXPECT_EQ(err, plat::kErrorNoUnicodeTranslation);
}

TEST(TextTest, InvalidUtf8BecomesReplacementPerMaximalSubpart) {
    struct Case {
        std::string bytes;
        std::wstring wide;
    } const cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},
        {"\xC0\x80", L"\uFFFD\uFFFD"},                     // overlong
        {"\xE4\xB8", L"\uFFFD"},                           // truncated: one replacement
        {"\xE4\xB8z", L"\uFFFDz"},                         // cut by an ASCII byte
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", std::wstring(4, L'\uFFFD')},  // above U+10FFFF
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", L"中\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::Utf8ToWide(c.bytes), c.wide) << c.bytes;
    }
    EXPECT_FALSE(plat::IsValidUtf8("\xC0\x80"));
    EXPECT_TRUE(plat::IsValidUtf8("\xE4\xB8\xAD"));
}

TEST(TextTest, SurrogatesAreJoinedAndSplitExplicitly) {
    const std::wstring emoji = L"a\U0001F600b";
    const std::u16string units = plat::ToUtf16(emoji);
    EXPECT_EQ(units, (std::u16string{u'a', 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(plat::FromUtf16(units), emoji);

    // Lone surrogates become U+FFFD in either direction.
    EXPECT_EQ(plat::FromUtf16(std::u16string{0xD83D, u'x'}), L"\uFFFDx");
    EXPECT_EQ(plat::FromUtf16(std::u16string{0xDE00}), L"\uFFFD");
    EXPECT_EQ(plat::FromUtf16(std::u16string{u'x', 0xD83D}), L"x\uFFFD");
    EXPECT_EQ(plat::ToUtf16(std::wstring(1, wchar_t(0xDC00))), std::u16string(1, 0xFFFD));

    // A pair kept as two wide units (text built from UTF-16 units) is one character in UTF-8.
    const std::wstring pair{wchar_t(0xD83D), wchar_t(0xDE00)};
    EXPECT_EQ(plat::WideToUtf8(pair), "\xF0\x9F\x98\x80");
    EXPECT_EQ(plat::WideToUtf8(std::wstring(1, wchar_t(0xD83D))), "\xEF\xBF\xBD");
    EXPECT_EQ(plat::ToUtf16(pair), (std::u16string{0xD83D, 0xDE00}));
}

TEST(TextTest, ParseIntHexOrDec) {
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    } const cases[] = {
        {L"0x1A", true, 26},        {L"0X1a", true, 26},       {L"  42", true, 42},
        {L"-17", true, -17},        {L"+5", true, 5},          {L"12abc", true, 12},
        {L"0x4e2dZ", true, 0x4E2D}, {L"0xFFFFFFFF", true, -1}, {L"abc", false, 0},
        {L"0x", false, 0},          {L"", false, 0},           {L"-", false, 0},
    };
    for (const auto& c : cases) {
        int value = 123;
        EXPECT_EQ(plat::ParseIntHexOrDec(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(TextTest, WToIFollowsTheCRuntime) {
    struct Case {
        const wchar_t* text;
        int value;
    } const cases[] = {
        {L"  42abc", 42},
        {L"-7", -7},
        {L"+8", 8},
        {L"abc", 0},
        {L"", 0},
        {L"- 5", 0},
        {L"\t\n 5", 5},
        {L"0x10", 0},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
        {L"-2147483648", INT_MIN},
        {L"2147483647", INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::WToI(c.text), c.value) << c.text;
    }
}

TEST(TextTest, AsciiLowerChangesOnlyAsciiLetters) {
    EXPECT_EQ(plat::AsciiLower(std::wstring_view(L"ABC Äß XyZ 中")), L"abc Äß xyz 中");
    EXPECT_EQ(plat::AsciiLower(std::string_view("MiXeD\xC4")), "mixed\xC4");
}

}  // namespace
