// Code pages and number parsing: the same tables against iconv/ICU here and the Windows
// conversion calls there.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using conformance::Conformance;
using TextConformance = Conformance;

struct CodePageRow {
    const char* what;
    std::wstring wide;
    std::string bytes;
};

// Round trips through code page 936 (the ANSI and OEM code page of the simulated system, and
// of Wine's in the Chinese locale the tests run under).
TEST_F(TextConformance, CodePage936RoundTrips) {
    const std::vector<CodePageRow> rows = {
        {"ascii", L"abc 123", "abc 123"},
        {"chinese", L"\u4e2d\u56fd", "\xd6\xd0\xb9\xfa"},
        {"notice text", L"\u516c\u544a", "\xb9\xab\xb8\xe6"},
        {"euro sign in the single-byte range", L"\u20ac", "\x80"},
        {"full-width comma", L"\uff0c", "\xa3\xac"},
        {"embedded NUL", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.bytes, plat::ToCodePage(plat::kCpAcp, row.wide)) << row.what;
        EXPECT_EQ(row.wide, plat::FromCodePage(plat::kCpOemCp, row.bytes)) << row.what;
    }
}

TEST_F(TextConformance, UnmappableAndInvalidInput) {
    // A character code page 936 cannot hold becomes '?'.
    EXPECT_EQ("a?b", plat::ToCodePage(936, L"a\u0e01b"));
    // Invalid UTF-8 becomes U+FFFD and nothing fails.
    EXPECT_EQ(L"a\ufffdb", plat::Utf8ToWide("a\xff"
                                            "b"));
    EXPECT_FALSE(plat::IsValidUtf8("a\xff"));
    EXPECT_TRUE(plat::IsValidUtf8("\xe4\xb8\xad"));
    // An unknown code page gives nothing.
    EXPECT_EQ("", plat::ToCodePage(12345, L"abc"));
    EXPECT_EQ(L"", plat::FromCodePage(12345, "abc"));
}

// CP_ACP and CP_OEMCP name the system's code pages: on Windows its own, whatever the platform
// configuration says (the configuration's are the simulated system's).
TEST_F(TextConformance, AnsiAndOemAreTheSystemsCodePages) {
    plat::PlatformConfig config = plat::Config();
    config.ansiCp = 1252;
    config.oemCp = 437;
    plat::SetConfig(config);
    const plat::UINT ansi = conformance::SystemAnsiCodePage();
    const plat::UINT oem = conformance::SystemOemCodePage();
    EXPECT_EQ(ansi, plat::AnsiCp());
    EXPECT_EQ(oem, plat::OemCp());
    EXPECT_EQ(ansi, plat::ResolveCodePage(plat::kCpAcp));
    EXPECT_EQ(oem, plat::ResolveCodePage(plat::kCpOemCp));

    const std::wstring text = L"caf\u00e9 \u4e2d";
    EXPECT_EQ(plat::ToCodePage(ansi, text), plat::ToCodePage(plat::kCpAcp, text));
    EXPECT_EQ(plat::ToCodePage(oem, text), plat::ToCodePage(plat::kCpOemCp, text));
    const std::string bytes = "caf\xe9 \xd6\xd0";
    EXPECT_EQ(plat::FromCodePage(ansi, bytes), plat::FromCodePage(plat::kCpAcp, bytes));
    EXPECT_EQ(plat::FromCodePage(oem, bytes), plat::FromCodePage(plat::kCpOemCp, bytes));
    std::vector<char> narrowed(16, '\0');
    const int n = plat::WideCharToMultiByte(plat::kCpAcp, text.c_str(), -1, narrowed.data(),
                                            static_cast<int>(narrowed.size()));
    EXPECT_EQ(plat::ToCodePage(ansi, text), std::string(narrowed.data(), n > 0 ? n - 1 : 0));
}

// A character above U+FFFF that a code page lacks narrows to one '?' per UTF-16 unit, as
// Windows narrows each half of the surrogate pair on its own.
TEST_F(TextConformance, CharactersAboveFfffNarrowToTwoQuestionMarks) {
    struct Row {
        const char* what;
        plat::UINT cp;
        std::u16string units;
        std::string bytes;
    };
    const std::vector<Row> rows = {
        {"emoji", 936, u"\U0001F600", "??"},
        {"CJK extension B", 936, u"\U00020000", "??"},
        {"between letters", 936, u"a\U0001F600b", "a??b"},
        {"beside a mapped character", 936, u"\u4e2d\U00020000\u6587", "\xd6\xd0??\xce\xc4"},
        {"two in a row", 936, u"\U0001F600\U00020000", "????"},
        {"single-byte code page", 1252, u"\U0001F600\u00e9", "??\xe9"},
        {"ISO code page", 28591, u"\U00020000\u00e9", "??\xe9"},
    };
    for (const Row& row : rows) {
        const std::wstring wide = plat::FromUtf16(row.units);
        EXPECT_EQ(row.bytes, plat::ToCodePage(row.cp, wide)) << row.what;
        DWORD error = 0;
        EXPECT_EQ(static_cast<int>(row.bytes.size()) + 1,
                  plat::WideCharToMultiByte(row.cp, wide.c_str(), -1, nullptr, 0, &error))
            << row.what;
    }
}

TEST_F(TextConformance, Utf8AndUtf16) {
    const std::wstring face = plat::FromUtf16(u"\U0001F600");
    EXPECT_EQ("\xf0\x9f\x98\x80", plat::WideToUtf8(face));
    EXPECT_EQ(face, plat::Utf8ToWide("\xf0\x9f\x98\x80"));
    EXPECT_EQ(u"\U0001F600", plat::ToUtf16(face));
    // A lone surrogate is no character.
    EXPECT_EQ(u"a\ufffd", plat::ToUtf16(plat::FromUtf16(std::u16string(u"a") + char16_t(0xD800))));
}

// Invalid input and characters without a mapping, as Windows converts them: one '?' per
// invalid sequence, where a lead byte takes the byte after it (any but NUL) along as its trail.
TEST_F(TextConformance, CodePage936InvalidInputGivesQuestionMarks) {
    const std::vector<CodePageRow> toWide = {
        {"lead byte at the end", L"a?", "a\x81"},
        {"lone lead byte", L"?", "\xfe"},
        {"lead byte before 7F", L"?z", "\x81\x7fz"},
        {"lead byte before a digit", L"?z",
         "\x81"
         "0z"},
        {"lead byte before FF", L"?z", "\x81\xffz"},
        {"lead byte before NUL", std::wstring(L"?\0z", 3), std::string("\x81\0z", 3)},
        {"valid pair after an invalid one", L"?\u4e2d", "\x81\x7f\xd6\xd0"},
    };
    for (const auto& row : toWide)
        EXPECT_EQ(row.wide, plat::FromCodePage(936, row.bytes)) << row.what;

    // The half-width arrows and white circle have no best fit into the control bytes.
    const std::vector<CodePageRow> toBytes = {
        {"half-width arrows and white circle", L"\uffe9\uffea\uffeb\uffec\uffee", "?????"},
        {"between letters", L"a\uffe9b", "a?b"},
        {"control characters stay", L"\x1b\t\x18", "\x1b\t\x18"},
    };
    for (const auto& row : toBytes)
        EXPECT_EQ(row.bytes, plat::ToCodePage(936, row.wide)) << row.what;

    DWORD error = 0;
    EXPECT_EQ(0, plat::MultiByteToWideChar(936, plat::kMbErrInvalidChars, "a\x81\x7f", 3, nullptr,
                                           0, &error));
    EXPECT_EQ(plat::kErrorNoUnicodeTranslation, error);
    EXPECT_EQ(2, plat::MultiByteToWideChar(936, 0, "a\x81\x7f", 3, nullptr, 0, &error));
}

// The size protocol of WideCharToMultiByte / MultiByteToWideChar.
TEST_F(TextConformance, ConversionSizeProtocol) {
    DWORD error = 0;
    const wchar_t* text = L"\u4e2d\u6587";
    const int need = plat::WideCharToMultiByte(plat::kCpAcp, text, -1, nullptr, 0, &error);
    EXPECT_EQ(5, need);  // two double-byte characters and the NUL
    char small[3];
    EXPECT_EQ(0, plat::WideCharToMultiByte(plat::kCpAcp, text, -1, small, 3, &error));
    EXPECT_EQ(plat::kErrorInsufficientBuffer, error);
    char room[5];
    EXPECT_EQ(5, plat::WideCharToMultiByte(plat::kCpAcp, text, -1, room, 5, &error));
    EXPECT_EQ(std::string("\xd6\xd0\xce\xc4"), std::string(room));

    const char* bytes = "\xd6\xd0\xce\xc4";
    EXPECT_EQ(3, plat::MultiByteToWideChar(plat::kCpAcp, 0, bytes, -1, nullptr, 0, &error));
    wchar_t wide[3];
    EXPECT_EQ(3, plat::MultiByteToWideChar(plat::kCpAcp, 0, bytes, -1, wide, 3, &error));
    EXPECT_EQ(std::wstring(L"\u4e2d\u6587"), std::wstring(wide));

    EXPECT_EQ(0, plat::MultiByteToWideChar(plat::kCpUtf8, plat::kMbErrInvalidChars, "a\xff", 2,
                                           nullptr, 0, &error));
    EXPECT_EQ(plat::kErrorNoUnicodeTranslation, error);
}

TEST_F(TextConformance, NumberParsing) {
    struct Row {
        const wchar_t* text;
        bool ok;
        int value;
    };
    const std::vector<Row> hexOrDec = {
        {L"0x1F", true, 31}, {L"0XfF", true, 255}, {L"42", true, 42},         {L"-7", true, -7},
        {L"  12", true, 12}, {L"12abc", true, 12}, {L"abc", false, 0},        {L"", false, 0},
        {L"+5", true, 5},    {L"0x", false, 0},    {L"0xFFFFFFFF", true, -1},
    };
    for (const auto& row : hexOrDec) {
        int value = 99;
        EXPECT_EQ(row.ok, plat::ParseIntHexOrDec(row.text, &value)) << "\"" << row.text << "\"";
        EXPECT_EQ(row.value, value) << "\"" << row.text << "\"";
    }
    struct ToIRow {
        const wchar_t* text;
        int value;
    };
    const std::vector<ToIRow> toI = {
        {L"123", 123}, {L"  -45x", -45}, {L"+7", 7}, {L"x1", 0}, {L"", 0}, {L"0x10", 0},
    };
    for (const auto& row : toI)
        EXPECT_EQ(row.value, plat::WToI(row.text)) << "\"" << row.text << "\"";
    // Unicode white space and other scripts' decimal digits, as the Windows C runtime reads them.
    const std::vector<ToIRow> wideToI = {{L"\u30005", 5},       {L"\u00a0\u2003-8", -8},
                                         {L"\uff11\uff10", 10}, {L"\u0663\u0664x", 34},
                                         {L"\u00855", 0},       {L"\uff0d3", 0}};
    for (const auto& row : wideToI)
        EXPECT_EQ(row.value, plat::WToI(row.text)) << "U+" << std::hex << int(row.text[0]);
    EXPECT_EQ(L"abc\u00c4xyz", plat::AsciiLower(L"ABC\u00c4xYz"));
}

// A start bounded in UTF-16 units never splits a pair: a character above U+FFFF takes two,
// whether one wchar_t holds it (Linux) or a pair does (Windows, or a text built from UTF-16
// units); a lone surrogate takes one.
TEST_F(TextConformance, Utf16PrefixSplitsNoPair) {
    const std::wstring face = L"\U0001F600";
    const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
    const std::wstring lone = {static_cast<wchar_t>(0xD83D)};
    const struct {
        const char* what;
        std::wstring text;
        size_t units;
        std::wstring start;
    } rows[] = {
        {"shorter than the bound", L"abc", 5, L"abc"},
        {"cut at the bound", L"abcdef", 4, L"abcd"},
        {"no units", L"abc", 0, L""},
        {"a character across the bound", L"ab" + face + L"c", 3, L"ab"},
        {"a character that ends at the bound", L"ab" + face + L"c", 4, L"ab" + face},
        {"a pair across the bound", L"ab" + pair + L"c", 3, L"ab"},
        {"a pair that ends at the bound", L"ab" + pair + L"c", 4, L"ab" + pair},
        {"a lone surrogate", L"a" + lone + L"bc", 3, L"a" + lone + L"b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.start, plat::Utf16Prefix(row.text, row.units)) << row.what;
}

}  // namespace
