/*
 * Checks the printf-style formatters FormatW and FormatA against Windows conventions. Text
 * specifiers swap meaning between wide and narrow formats, and integer size prefixes use Windows
 * widths. Mismatched or missing arguments are converted or dropped, and the result has no length
 * limit. FormatWPrefix must yield exactly the leading part of the full FormatW text. Types from
 * other namespaces join through a ToFormatArg overload found by argument lookup. Tests that pass
 * narrow text set the shared config's ANSI code page to 936 and restore it afterwards.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/config.h"

// A type outside plat made printable through the extension point, as the kit does.
namespace formatext {

struct Name {
    std::wstring text;
};
// Picked up through argument-dependent lookup, since Name lives in formatext rather than plat.
plat::FormatArg ToFormatArg(const Name& n) {
    return plat::FormatArg::WideText(std::wstring_view(n.text));
}

// An adapter that builds its text hands it over by value.
struct Code {
    int value;
};
// Builds a temporary string, so the text goes into NarrowText by value; Code{7} formats as code-7.
plat::FormatArg ToFormatArg(const Code& c) {
    return plat::FormatArg::NarrowText("code-" + std::to_string(c.value));
}

// An enum with no adapter; the %d test expects its underlying value, so kTwo prints 2.
enum class Mode { kOne = 1, kTwo = 2 };

}  // namespace formatext

namespace {

class AnsiGbk : public ::testing::Test {
protected:
    // Copies the saved config and changes only the ANSI code page, so narrow arguments are read in
    // code page 936 for the test's duration.
    void SetUp() override {
        plat::PlatformConfig c = m_saved;
        c.ansiCp = 936;
        plat::SetConfig(c);
    }
    // Puts back the config taken at construction, so later tests see the original code page.
    void TearDown() override { plat::SetConfig(m_saved); }

private:
    // Captured when the fixture is built, before SetUp changes the global config.
    plat::PlatformConfig m_saved = plat::Config();
};

// In a wide format, %s and %c take wide text while %S and %C take narrow text. An h prefix forces
// narrow and l or w force wide. std::wstring and std::string are accepted for %s too.
TEST_F(AnsiGbk, WideFormatTakesWindowsSpecifiers) {
    EXPECT_EQ(
        plat::FormatW(L"%s|%S|%d|%u|%c|%02X|%f|%%", L"宽", "\xD6\xD0", -5, 7u, L'中', 10, 1.5),
        L"宽|中|-5|7|中|0A|1.500000|%");
    EXPECT_EQ(plat::FormatW(L"%hs|%ls|%ws|%hc|%lc|%C", "n", L"w", L"w2", 'a', L'b', 'c'),
              L"n|w|w2|a|b|c");
    EXPECT_EQ(plat::FormatW(L"%s %s", std::wstring(L"std"), std::string("narrow")), L"std narrow");
}

// In a narrow format the roles swap: %s and %c take narrow text, %S and %C wide. Wide text is
// written out in code page 936.
TEST_F(AnsiGbk, NarrowFormatReversesTheTextSpecifiers) {
    EXPECT_EQ(plat::FormatA("%s|%S|%c|%C|%d", "\xD6\xD0", L"中", 'x', L'文', 3),
              "\xD6\xD0|\xD6\xD0|x|\xCE\xC4|3");
    // Casting to unsigned char keeps 0xFF at two digits.
    EXPECT_EQ(plat::FormatA("%02X%02X", static_cast<unsigned char>(0xFF), 5), "FF05");
    // A plain char of -1 is sign-extended as on Windows: callers cast bytes to unsigned char.
    EXPECT_EQ(plat::FormatA("%02X", static_cast<char>(-1)), "FFFFFFFF");
}

TEST(FormatTest, WidthPrecisionAndFlags) {
    // Each case is formatted when it is built and stored with its expected text. For example, %.*f
    // with precision 1 rounds 2.26 to 2.3, and a width of -4 left-justifies 9 in four columns.
    struct Case {
        std::wstring got;
        const wchar_t* expected;
    } const cases[] = {
        {plat::FormatW(L"[%02d:%03d:%04d]", 7, 5, 42), L"[07:005:0042]"},
        {plat::FormatW(L"[%5d|%-5d|%+d|% d]", 42, 42, 42, 42), L"[   42|42   |+42| 42]"},
        {plat::FormatW(L"[%x|%X|%#x|%08lx|%02x]", 255, 255, 255, 0xABCDu, 1),
         L"[ff|FF|0xff|0000abcd|01]"},
        {plat::FormatW(L"[%.2f|%8.3f|%-8.1f|%e|%g]", 3.14159, 2.5, 1.26, 1500.0, 0.0001),
         L"[3.14|   2.500|1.3     |1.500000e+03|0.0001]"},
        {plat::FormatW(L"[%5s|%-5s|%.2s|%5.1s]", L"ab", L"ab", L"abcdef", L"xyz"),
         L"[   ab|ab   |ab|    x]"},
        {plat::FormatW(L"[%3c|%-3c]", L'a', L'b'), L"[  a|b  ]"},
        {plat::FormatW(L"[%*d|%-*d|%.*f]", 4, 1, 3, 2, 1, 2.26), L"[   1|2  |2.3]"},
        {plat::FormatW(L"[%*d]", -4, 9), L"[9   ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// Sizes follow Windows, where long is 32 bits. So %ld of 5000000000 keeps the low 32 bits:
// 5000000000 - 4294967296 = 705032704. %hd of 70000 wraps to 70000 - 65536 = 4464, and %hhd of 300
// wraps to 44. Only ll and I64 give 64 bits.
TEST(FormatTest, IntegerSizesAreTheWindowsOnes) {
    EXPECT_EQ(plat::FormatW(L"%d", 0xFFFFFFFFu), L"-1");
    EXPECT_EQ(plat::FormatW(L"%u", -1), L"4294967295");
    EXPECT_EQ(plat::FormatW(L"%ld|%lu", 5000000000LL, 5000000000ULL), L"705032704|705032704");
    EXPECT_EQ(plat::FormatW(L"%lld|%I64d|%llu", 5000000000LL, -5000000000LL, ~0ULL),
              L"5000000000|-5000000000|18446744073709551615");
    EXPECT_EQ(plat::FormatW(L"%hd|%hu|%hhd", 70000, -1, 300), L"4464|65535|44");
    const unsigned long pid = 4242;  // the layer's process ids with "%ld"
    EXPECT_EQ(plat::FormatW(L"%ld", pid), L"4242");
    // bool and enum arguments are taken as their integer values.
    EXPECT_EQ(plat::FormatW(L"%d %d", true, formatext::Mode::kTwo), L"1 2");
}

// Text under %d or %f prints nothing, numbers under %s print as decimal, and %c of text takes its
// first character. An out-of-range double such as -1e300 under %d gives 0.
TEST(FormatTest, MismatchedArgumentsAreConvertedOrLeftEmpty) {
    EXPECT_EQ(plat::FormatW(L"[%d]", L"text"), L"[]");
    EXPECT_EQ(plat::FormatW(L"[%f]", "text"), L"[]");
    EXPECT_EQ(plat::FormatW(L"[%s|%s]", 42, 7u), L"[42|7]");
    EXPECT_EQ(plat::FormatW(L"[%f]", 3), L"[3.000000]");
    EXPECT_EQ(plat::FormatW(L"[%d|%d]", 2.9, -1e300), L"[2|0]");
    EXPECT_EQ(plat::FormatW(L"[%c|%c]", 65, L"xyz"), L"[A|x]");
    EXPECT_EQ(plat::FormatW(L"[%d|%s]", 1), L"[1|]");  // missing argument
    // Extra arguments beyond the specifiers are ignored.
    EXPECT_EQ(plat::FormatW(L"[%d]", 1, 2, L"extra"), L"[1]");
    int count = 0;
    // %n neither prints nor writes through the pointer, which count staying 0 shows.
    EXPECT_EQ(plat::FormatW(L"[%n]", &count), L"[]");
    EXPECT_EQ(count, 0);
    const wchar_t* nullText = nullptr;
    EXPECT_EQ(plat::FormatW(L"[%s]", nullText), L"[(null)]");
    // An unknown conversion, and a format that ends inside a specifier, are copied out as literal
    // text.
    EXPECT_EQ(plat::FormatW(L"[%k|%5", 1), L"[%k|%5");
    // A null format gives an empty result.
    EXPECT_EQ(plat::FormatW(nullptr, 1), L"");
}

TEST(FormatTest, NulCharactersEndTextAsInACString) {
    // An escape of code 0 formatted with %c contributes nothing.
    EXPECT_EQ(plat::FormatW(L"a%cb", 0), L"ab");
    // The string holds a nul at index 2, and the output stops there as it would for a C string.
    EXPECT_EQ(plat::FormatW(L"[%s]", std::wstring(L"ab\0cd", 5)), L"[ab]");
}

TEST(FormatTest, ResultGrowsWithoutLimit) {
    const std::wstring big(5000, L'x');
    const std::wstring out = plat::FormatW(L"%s-%s-%d", big, big, 1);
    // Two 5000-character copies plus two dashes and the digit make 10003. From index 9999 come the
    // last two x characters, the dash and the 1.
    EXPECT_EQ(out.size(), 10003u);
    EXPECT_EQ(out.substr(9999), L"xx-1");
    // A width of 300 pads the single digit to exactly 300 characters.
    EXPECT_EQ(plat::FormatW(L"%300d", 5).size(), 300u);
}

// A prefix of the text is exactly the start of the whole text, wherever the cut falls: inside
// literal text, padding, a number, a wide or a narrow argument, a percent sign.
TEST(FormatTest, PrefixIsTheStartOfTheWholeText) {
    const std::wstring name = L"深圳" + std::wstring(40, L'x');
    // For every limit from 0 to two past the full length, the prefix must equal the same-length
    // start of the full text, so limits past the end give the whole text.
    const auto check = [](const std::wstring& whole, const auto& prefix) {
        for (size_t limit = 0; limit <= whole.size() + 2; ++limit)
            EXPECT_EQ(prefix(limit), whole.substr(0, limit)) << limit;
    };
    check(plat::FormatW(L"服务器名称: %s", name),
          [&](size_t n) { return plat::FormatWPrefix(n, L"服务器名称: %s", name); });
    check(plat::FormatW(L"[%-12s|%12s|%.3s]", L"ab", name, name), [&](size_t n) {
        return plat::FormatWPrefix(n, L"[%-12s|%12s|%.3s]", L"ab", name, name);
    });
    // Cuts through zero padding with a sign, an escaped percent, narrow text via %S, hex, a wide
    // char, a null pointer under %p and a lone % at the end.
    check(plat::FormatW(L"%05d%% %S %x %c %p %", -42, "narrow", 255u, L'z', nullptr),
          [&](size_t n) {
              return plat::FormatWPrefix(n, L"%05d%% %S %x %c %p %", -42, "narrow", 255u, L'z',
                                         nullptr);
          });
    // A null string printing as (null) and the unknown %q left literal are both cut at every
    // point.
    check(plat::FormatW(L"%s%q%s", static_cast<const wchar_t*>(nullptr), name), [&](size_t n) {
        return plat::FormatWPrefix(n, L"%s%q%s", static_cast<const wchar_t*>(nullptr), name);
    });
}

TEST(FormatTest, ExtensionPointFindsAdaptersOfOtherNamespaces) {
    const formatext::Name name{L"节点"};
    // Name and Code reach the formatter through their ToFormatArg overloads; Code's narrow text
    // works in FormatW and FormatA alike.
    EXPECT_EQ(plat::FormatW(L"<%s> %s", name, formatext::Code{7}), L"<节点> code-7");
    EXPECT_EQ(plat::FormatA("%s", formatext::Code{8}), "code-8");
    // UTF-16 text is joined into characters.
    EXPECT_EQ(plat::FormatW(L"%s", std::u16string{0xD83D, 0xDE00}), L"\U0001F600");
}

TEST(FormatTest, PointersPrintAsWindowsDoes) {
    const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(0xBEEF));
    // %p prints uppercase hex padded to two digits per pointer byte, so a 64-bit build gives 12
    // zeros then BEEF.
    EXPECT_EQ(plat::FormatA("%p", p), std::string(sizeof(void*) * 2 - 4, '0') + "BEEF");
    // A null pointer under %s prints (null).
    EXPECT_EQ(plat::FormatA("%s", nullptr), "(null)");
}

}  // namespace
