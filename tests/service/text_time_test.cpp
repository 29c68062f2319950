/*
 * Tests the text helpers EscapeUnicode and SplitByAny, and the local-time conversions
 * ParseDateTime, TryParseDateTime, FormatDateTime and FormatDateTimeQuoted. The date tests set the
 * process time zone through LocalTimeZone for their scope, so the expected epoch values depend on
 * it. DateTimeTest fixes the zone to Asia/Shanghai, at +8, and the free tests set their own. On
 * invalid input ParseDateTime throws plat::http::ComError with kEInvalidArg, while
 * TryParseDateTime returns false and leaves its output unchanged.
 */
#include "service/text_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/http.h"
#include "service/local_time_zone.h"

namespace {

using servicetest::LocalTimeZone;

// One character as wide text: its surrogate pair where wchar_t is a UTF-16 unit (Windows).
std::wstring OneCharacter(char32_t c) {
    // On a 2-byte wchar_t a code point above U+FFFF splits into surrogates. For example, 0x10000
    // gives v = 0 and so D800 DC00, while 0x10FFFF gives v = 0xFFFFF, a high part of 0x3FF and so
    // DBFF DFFF.
    if constexpr (sizeof(wchar_t) == 2) {
        if (c > 0xFFFF) {
            const char32_t v = c - 0x10000;
            return {static_cast<wchar_t>(0xD800 + (v >> 10)),
                    static_cast<wchar_t>(0xDC00 + (v & 0x3FF))};
        }
    }
    // Otherwise the code point fits in one wchar_t unit.
    return std::wstring(1, static_cast<wchar_t>(c));
}

TEST(EscapeUnicode, EscapesEveryUtf16UnitWithFourLowerCaseDigits) {
    const struct {
        std::wstring input;
        const wchar_t* expected;
    } cases[] = {
        {L"", L""},
        {L"A1", L"\\u0041\\u0031"},
        {L"\u0410", L"\\u0410"},
        {L"\u4E2D\u6587", L"\\u4e2d\\u6587"},
        {L" \n", L"\\u0020\\u000a"},
        {std::wstring(L"\U0001F600"), L"\\ud83d\\ude00"},  // surrogate pair
        {OneCharacter(0x10FFFF), L"\\udbff\\udfff"},
        {OneCharacter(0x10000), L"\\ud800\\udc00"},
        {OneCharacter(0xFFFF), L"\\uffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeUnicode(SOUI::SStringW(c.input)).str(), c.expected)
            << "input size " << c.input.size();
    }
}

TEST(EscapeUnicode, ResultIsAsciiWithSixCharactersPerUnit) {
    const std::wstring head = L"北京 Beijing 电信";
    const std::wstring text = head + OneCharacter(0x20BB7);
    const SOUI::SStringW escaped = EscapeUnicode(text.c_str());
    // The last character is two UTF-16 units.
    EXPECT_EQ(escaped.GetLength(), 6 * (static_cast<int>(head.size()) + 2));
    for (const wchar_t ch : escaped.str()) {
        EXPECT_LT(static_cast<unsigned>(ch), 0x80u);
    }
}

// Runs of delimiters give no empty pieces, and any character of the delimiter set splits. An empty
// delimiter set gives no pieces at all, even for non-empty text.
TEST(SplitByAny, GivesTheNonEmptyRunsBetweenDelimiters) {
    using Pieces = std::vector<std::wstring>;
    const struct {
        std::wstring text;
        std::wstring delimiters;
        Pieces expected;
    } cases[] = {
        {L"1.2.3.0:255.255.255.0|10.0.0.0:255.0.0.0",
         L"|",
         {L"1.2.3.0:255.255.255.0", L"10.0.0.0:255.0.0.0"}},
        {L"1.2.3.0:255.255.255.0", L":", {L"1.2.3.0", L"255.255.255.0"}},
        {L"||a||b|", L"|", {L"a", L"b"}},
        {L"a,b;c", L",;", {L"a", L"b", L"c"}},
        {L"abc", L"|", {L"abc"}},
        {L"abc", L"", {}},
        {L"", L"|", {}},
        {L"|||", L"|", {}},
        {L"", L"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitByAny(c.text, c.delimiters), c.expected) << "text size " << c.text.size();
    }
}

class DateTimeTest : public ::testing::Test {
protected:
    LocalTimeZone zone{"Asia/Shanghai"};
};

TEST_F(DateTimeTest, ParsesLocalTime) {
    // 2010-03-28 13:12:52 +08:00 = 05:12:52 UTC.
    EXPECT_EQ(ParseDateTime(L"2010-03-28 13:12:52"), 1269753172);
    EXPECT_EQ(ParseDateTime(L"1970-01-01 08:00:00"), 0);
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so the result must be held in
    // 64 bits.
    EXPECT_EQ(ParseDateTime(L"2038-01-19 11:14:08"), 2147483648LL);  // past 32 bits
    // Fields need not be zero-padded.
    EXPECT_EQ(ParseDateTime(L"2010-3-8 1:2:3"), ParseDateTime(L"2010-03-08 01:02:03"));
}

TEST_F(DateTimeTest, NormalisesFieldsOutOfRange) {
    // Out-of-range fields roll over as mktime does. Month 13 becomes January of the next year, and
    // February 30 becomes March 2 of 2010. Hour 24 with second 60 becomes 00:01:00 of the next
    // day.
    EXPECT_EQ(ParseDateTime(L"2010-13-01 00:00:00"), ParseDateTime(L"2011-01-01 00:00:00"));
    EXPECT_EQ(ParseDateTime(L"2010-02-30 00:00:00"), ParseDateTime(L"2010-03-02 00:00:00"));
    EXPECT_EQ(ParseDateTime(L"2010-01-01 24:00:60"), ParseDateTime(L"2010-01-02 00:01:00"));
}

TEST_F(DateTimeTest, TextWithoutSixNumbersIsAnInvalidArgument) {
    const wchar_t* bad[] = {
        L"",
        L"abc",
        L"2010-03-28",
        L"2010-03-28 13:12",
        L"2010/03/28 13:12:52",
        L"13:12:52 2010-03-28x",
        L"-2147483647-01-01 00:00:00",  // year outside the calendar's range
        L"2010--2147483648-01 00:00:00",
        L"1970-01-01 07:59:59",  // the one instant mktime reports as -1
    };
    for (const wchar_t* text : bad) {
        // Seeded with 77 so the test can see that a failed parse leaves the output untouched.
        int64_t out = 77;
        EXPECT_FALSE(TryParseDateTime(text, &out)) << "text: " << testing::PrintToString(text);
        EXPECT_EQ(out, 77);
        try {
            ParseDateTime(text);
            ADD_FAILURE() << "no exception for " << testing::PrintToString(text);
        } catch (const plat::http::ComError& e) {
            EXPECT_EQ(e.Error(), plat::kEInvalidArg);
        }
    }
}

TEST_F(DateTimeTest, FormatsLocalTimePlainAndQuoted) {
    const int64_t t = ParseDateTime(L"2010-03-28 13:12:52");
    EXPECT_EQ(FormatDateTimeQuoted(t).str(), L"'2010-03-28 13:12:52'");
    EXPECT_EQ(FormatDateTime(t).str(), L"2010-03-28 13:12:52");
    // Epoch 0 is 08:00 in the +8 zone.
    EXPECT_EQ(FormatDateTime(0).str(), L"1970-01-01 08:00:00");
#ifdef _WIN32
    // The Windows C runtime's localtime takes no time before 1970.
    try {
        FormatDateTime(-1);
        ADD_FAILURE() << "no exception";
    } catch (const plat::http::ComError& e) {
        EXPECT_EQ(e.Error(), plat::kEInvalidArg);
    }
#else
    // Elsewhere one second before the epoch formats normally as 07:59:59 local.
    EXPECT_EQ(FormatDateTime(-1).str(), L"1970-01-01 07:59:59");
#endif
}

TEST_F(DateTimeTest, RoundTripsValidLocalTimes) {
    for (const wchar_t* text : {L"2000-02-29 23:59:59", L"2024-12-31 00:00:00",
                                L"1999-01-01 12:30:45", L"2100-06-15 06:07:08"}) {
        EXPECT_EQ(FormatDateTime(ParseDateTime(text)).str(), text);
    }
}

TEST(DateTime, FollowsTheLocalTimeZone) {
    const LocalTimeZone utc("UTC");
    // In UTC the same text gives 8 hours more than in the +8 zone: 1269753172 + 28800 =
    // 1269781972.
    EXPECT_EQ(ParseDateTime(L"2010-03-28 13:12:52"), 1269781972);
    {
        const LocalTimeZone newYork("America/New_York");
        // Summer time (EDT, -4) decided by the system.
        EXPECT_EQ(ParseDateTime(L"2010-07-01 12:00:00"), 1278000000);
        // 1277913600 is one day before 1278000000, so 16:00 UTC on the 30th, shown as 12:00 in
        // EDT.
        EXPECT_EQ(FormatDateTime(1277913600).str(), L"2010-06-30 12:00:00");
    }
}

TEST(DateTime, UnrepresentableTimeThrowsWhenFormatting) {
    const LocalTimeZone zone("Asia/Shanghai");
    try {
        // INT64_MAX seconds lies far beyond any year the local-time conversion can hold, so
        // formatting throws.
        FormatDateTimeQuoted(INT64_MAX);
        ADD_FAILURE() << "no exception";
    } catch (const plat::http::ComError& e) {
        EXPECT_EQ(e.Error(), plat::kEInvalidArg);
    }
}

}  // namespace
