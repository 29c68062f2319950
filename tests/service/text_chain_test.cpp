#include "service/text_chain.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/scrambler.h"

namespace {

// Conversion stops at the first zero byte, and each invalid or cut-off sequence becomes U+FFFD
// instead of failing. A four-byte sequence yields one code point, and a null pointer throws
// std::runtime_error.
TEST(Utf8ToWide, ConvertsUpToTheZeroByteAndNeverFailsOnBadBytes) {
    EXPECT_EQ(Utf8ToWide("abc \xE4\xB8\xAD\xE6\x96\x87"), L"abc 中文");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), std::wstring(L"\U0001F600"));
    EXPECT_EQ(Utf8ToWide(std::string("ok\0hidden", 9).c_str()), L"ok");
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b\xC3"),
              L"a\uFFFDb\uFFFD");
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_THROW(Utf8ToWide(nullptr), std::runtime_error);
}

TEST(AnsiToWString, ReadsTheAnsiCodePage) {
    EXPECT_EQ(AnsiToWString("\xD6\xD0\xCE\xC4 ok"), L"中文 ok");  // GBK
    EXPECT_EQ(AnsiToWString(std::string("a\0b", 3)), L"a");
}

struct EscapeCase {
    const char* name;
    std::string input;
    std::wstring expected;
};

TEST(DecodeUnicodeEscapes, Table) {
    const EscapeCase cases[] = {
        {"escape after text", "abc\\u4e2d", L"abc\u4e2d"},
        {"escape first", "\\u0041BC", L"ABC"},
        {"no escapes", "plain text", L"plain text"},
        {"ANSI bytes between escapes", "\xD6\xD0\\u6587\xD7\xD6", L"中文字"},
        {"upper-case digits", "\\u4E2D\\u6587", L"中文"},
        {"code zero adds nothing", "a\\u0000b", L"ab"},
        {"surrogate pair joined", "\\ud83d\\ude00!", std::wstring(L"\U0001F600") + L"!"},
        {"lone high surrogate", "x\\ud83dy", L"x\uFFFDy"},
        {"lone low surrogate", "\\ude00", L"\uFFFD"},
        {"cut at the end", "ab\\u4e", L"ab\\u4e"},
        {"only the marker", "\\u", L"\\u"},
        {"not hexadecimal", "\\uZZZZ1", L"\\uZZZZ1"},
        {"partly hexadecimal", "\\u12G4", L"\\u12G4"},
        {"backslash other escape", "a\\nb", L"a\\nb"},
        {"zero byte ends a piece", std::string("ab\0cd\\u0041", 11), L"abA"},
        {"empty", "", L""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUnicodeEscapes(c.input), c.expected);
    }
}

// Same decoding, but with the pieces between escapes read as UTF-8, so raw UTF-8 text and escapes
// combine in one JSON value.
TEST(DecodeUnicodeEscapes, Utf8PiecesForJsonValues) {
    const EscapeCase cases[] = {
        {"text then escape", "\xE4\xB8\xAD\\u6587", L"中文"},
        {"escapes then text",
         "\\u6df1\\u5733\xE7\x94\xB5\xE4\xBF\xA1"
         "12",
         L"深圳电信12"},
        {"pair then text", "\\ud83d\\ude00ok", std::wstring(L"\U0001F600") + L"ok"},
        {"invalid UTF-8 between escapes", "\\u0041\xFF\\u0042", L"A\uFFFDB"},
        {"zero byte ends a piece", std::string("\xE4\xB8\xAD\0x\\u0041y", 12), L"中Ay"},
        {"broken escapes stay", "\\u12\\u\xE4\xB8\xAD", L"\\u12\\u中"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUnicodeEscapesIn(c.input, plat::kCpUtf8), c.expected);
    }
}

TEST(EncodeParamW, ScramblesTheOemBytes) {
    const std::string key = "Bm7#qL2x!";
    EXPECT_EQ(EncodeParamW(L"", key), L"");
    const SOUI::SStringW ascii = EncodeParamW(L"demo", key);
    // Each OEM byte becomes two hex digits, so the four ASCII characters give 8.
    EXPECT_EQ(ascii.GetLength(), 8);
    EXPECT_EQ(std::wstring(ascii.c_str()), [&] {
        const std::string hex = XorHexEncode(key, "demo");
        return std::wstring(hex.begin(), hex.end());
    }());
    // Two GBK bytes per character.
    const SOUI::SStringW chinese = EncodeParamW(L"中文", key);
    EXPECT_EQ(chinese.GetLength(), 8);
    EXPECT_EQ(XorHexDecode(key, std::string(chinese.str().begin(), chinese.str().end())),
              "\xD6\xD0\xCE\xC4");
    // The scrambled text uses only upper-case hexadecimal digits.
    for (const wchar_t c : chinese.str())
        EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'));
}

}  // namespace
