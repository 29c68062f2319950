/*
 * Pins the behaviour of the kit's SStringW and SStringA in gtest cases: construction that ends
 * text at the first NUL, comparison and hashing, trimming, searching, clamped substrings,
 * replacement, ASCII-only case folding, Windows-style Format specifiers and integer parsing. Most
 * tests are tables of small structs walked in a loop. Each failure message prints the input
 * through testing::PrintToString so the failing row can be found. No test shares state with
 * another; each builds its own strings. MaskPhone is the only helper, and it is built from Left,
 * Right and concatenation alone.
 */
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "kit/sstring.h"

using SOUI::SStringA;
using SOUI::SStringW;

namespace {

// withNul holds six wchar_t: a, b, NUL, c, d and the literal's own NUL, so every construction
// below must stop after "ab".
TEST(SStringWConstruct, TextEndsAtFirstNul) {
    const wchar_t withNul[] = L"ab\0cd";
    EXPECT_EQ(SStringW(withNul), L"ab");
    // An explicit length of 5 reaches past the NUL, yet the result is still "ab": the length only
    // bounds the copy, and the NUL still ends the text.
    EXPECT_EQ(SStringW(withNul, 5), L"ab");
    // A length shorter than the text takes that many leading characters: 3 of "abcdef" gives
    // "abc".
    EXPECT_EQ(SStringW(L"abcdef", 3), L"abc");
    EXPECT_EQ(SStringW(std::wstring(withNul, 5)).GetLength(), 2);
    // A text given up (moved) ends at its first NUL too, long or short, and by assignment.
    std::wstring longWithNul = std::wstring(40, L'x') + L'\0' + L"tail";
    // The moved string is 40 'x', a NUL, then "tail", so 45 characters; only the 40 before the NUL
    // are kept.
    EXPECT_EQ(SStringW(std::move(longWithNul)).GetLength(), 40);
    SStringW moved;
    moved = std::wstring(withNul, 5);
    EXPECT_EQ(moved, L"ab");
    std::wstring kept(withNul, 5);
    EXPECT_EQ(SStringW(kept), L"ab");
    EXPECT_EQ(kept.size(), 5u);  // a copy leaves the text as it was
    // A null pointer constructs an empty string.
    EXPECT_TRUE(SStringW(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    // A negative length gives an empty string rather than a copy of the whole text.
    EXPECT_TRUE(SStringW(L"abc", -1).IsEmpty());
    EXPECT_EQ(SStringW(L'*', 3), L"***");
    // Repeating NUL three times follows the same rule: the text ends at once, so the string is
    // empty.
    EXPECT_TRUE(SStringW(L'\0', 3).IsEmpty());

    SStringW s(L"ab");
    // Appending a lone NUL adds nothing, and appending a std::wstring with an embedded NUL adds
    // only its "ab": "ab" + "" + "ab" is "abab", length 4.
    s += L'\0';
    s += std::wstring(withNul, 5);
    EXPECT_EQ(s, L"abab");
    EXPECT_EQ(s.GetLength(), 4);
}

TEST(SStringWConstruct, ConversionsAndAccess) {
    SStringW s = L"中国abc";
    // The length counts wchar_t units: two CJK characters plus "abc" make 5.
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(std::wstring(s.c_str()), L"中国abc");
    EXPECT_EQ(s.str(), L"中国abc");
    // SStringW converts implicitly to const wchar_t*.
    const wchar_t* p = s;
    EXPECT_EQ(std::wstring(p), L"中国abc");
    EXPECT_EQ(s.GetAt(1), L'国');
    EXPECT_EQ(s[size_t{4}], L'c');
    // Out-of-range GetAt returns NUL: index 5 equals the length and -1 is negative, and neither
    // fails.
    EXPECT_EQ(s.GetAt(5), L'\0');
    EXPECT_EQ(s.GetAt(-1), L'\0');

    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLength(), 0);
    // After Empty, c_str still points to a terminated buffer, so reading index 0 is valid and
    // yields NUL.
    EXPECT_EQ(s.c_str()[0], L'\0');
}

// A copy and its source never share changes: appending to and lowering a leaves b intact, and
// emptying b leaves a intact.
TEST(SStringWConstruct, CopiesAreIndependent) {
    SStringW a = L"Token";
    SStringW b = a;
    a += L"-changed";
    a.MakeLower();
    EXPECT_EQ(b, L"Token");
    b.Empty();
    EXPECT_EQ(a, L"token-changed");
}

TEST(SStringWOperators, Concatenation) {
    const SStringW host = L"127.0.0.1:8080";
    // operator+ takes a C string on the left and std::wstring or wchar_t on the right; each step
    // yields an SStringW, so the chain folds left to right.
    const SStringW url = L"http://" + host + L"/api/" + std::wstring(L"notice") + L'?';
    EXPECT_EQ(url, L"http://127.0.0.1:8080/api/notice?");
    // A single wchar_t on the left works too.
    EXPECT_EQ(L'[' + host + L']', L"[127.0.0.1:8080]");
    SStringW tip = L"title";
    tip += L':';
    tip += SStringW(L"1.0.2");
    EXPECT_EQ(tip, L"title:1.0.2");
}

TEST(SStringWOperators, ComparesTextNotPointers) {
    const SStringW b = L"b";
    // With C strings on either side these must compare text, never addresses.
    EXPECT_TRUE(b == L"b");
    EXPECT_TRUE(L"b" == b);
    EXPECT_TRUE(b != L"B");
    EXPECT_TRUE(b > L"a");
    EXPECT_TRUE(L"a" < b);
    EXPECT_TRUE(b < L"c");
    EXPECT_TRUE(b >= L"b");
    EXPECT_TRUE(b <= L"b");
    // The ordering is irreflexive, as std::map needs.
    EXPECT_FALSE(b < b);
    // A proper prefix sorts first.
    EXPECT_LT(SStringW(L"ab"), SStringW(L"abc"));
    // Order goes by code unit value, so a CJK character sorts after any ASCII letter.
    EXPECT_LT(SStringW(L"z"), SStringW(L"中"));
}

TEST(SStringWOperators, UsableAsMapAndHashKey) {
    // std::map needs operator<; begin() is the smallest key, "a1", with value 1.
    std::map<SStringW, int> byMd5{{L"b2", 2}, {L"a1", 1}, {L"c3", 3}};
    EXPECT_EQ(byMd5.begin()->second, 1);
    // Lookup is case-sensitive: "B2" is not "b2".
    EXPECT_EQ(byMd5.count(L"B2"), 0u);

    // std::unordered_set needs a std::hash<SStringW> specialisation; the empty string is a valid
    // key.
    std::unordered_set<SStringW> seen{L"a", L"中国", L""};
    EXPECT_EQ(seen.count(SStringW(L"中") + L"国"), 1u);
    EXPECT_EQ(seen.count(L"A"), 0u);
    // The hash depends only on the characters: Left(3) of "abcd" hashes like the literal "abc".
    EXPECT_EQ(std::hash<SStringW>()(L"abc"), std::hash<SStringW>()(SStringW(L"abcd").Left(3)));
    // The narrow hash treats a char literal, converted implicitly, and an SStringA of the same
    // text alike.
    EXPECT_EQ(std::hash<SStringA>()("abc"), std::hash<SStringA>()(SStringA("abc")));
}

// One value per trim call: the Blank forms pass L' ' as the one character to strip.
enum class TrimOp { kTrim, kLeft, kRight, kTrimBlank, kLeftBlank, kRightBlank };

struct TrimCase {
    const wchar_t* input;
    TrimOp op;
    const wchar_t* expected;
};

// With no argument, trimming strips ASCII white space (space, \t, \r, \n, \v, \f) but keeps
// U+3000. Given a character, it strips only that one, so tabs and newlines inside the blanks stay.
TEST(SStringWTrim, WhiteSpaceVersusBlankOnly) {
    const TrimCase cases[] = {
        {L"  a b  ", TrimOp::kTrim, L"a b"},
        {L"  a b  ", TrimOp::kLeft, L"a b  "},
        {L"  a b  ", TrimOp::kRight, L"  a b"},
        {L"\t\r\n a \v\f", TrimOp::kTrim, L"a"},
        {L"   ", TrimOp::kTrim, L""},
        {L"", TrimOp::kTrim, L""},
        {L"\u3000a\u3000", TrimOp::kTrim, L"\u3000a\u3000"},  // ideographic space stays
        {L"  a b  ", TrimOp::kTrimBlank, L"a b"},
        {L"  a b  ", TrimOp::kLeftBlank, L"a b  "},
        {L"  a b  ", TrimOp::kRightBlank, L"  a b"},
        {L" \t13800138000\t ", TrimOp::kTrimBlank, L"\t13800138000\t"},  // tab stays
        {L" \u3000张三\u3000 ", TrimOp::kTrimBlank, L"\u3000张三\u3000"},
        {L"\n 1.0 \n", TrimOp::kTrimBlank, L"\n 1.0 \n"},
        {L"    ", TrimOp::kTrimBlank, L""},
        {L"    ", TrimOp::kRightBlank, L""},
        {L"    ", TrimOp::kLeftBlank, L""},
    };
    for (const TrimCase& c : cases) {
        SStringW s = c.input;
        switch (c.op) {
            case TrimOp::kTrim:
                s.Trim();
                break;
            case TrimOp::kLeft:
                s.TrimLeft();
                break;
            case TrimOp::kRight:
                s.TrimRight();
                break;
            case TrimOp::kTrimBlank:
                s.Trim(L' ');
                break;
            case TrimOp::kLeftBlank:
                s.TrimLeft(L' ');
                break;
            case TrimOp::kRightBlank:
                s.TrimRight(L' ');
                break;
        }
        // The op is printed as its integer value, so a failure names both the input and the call.
        EXPECT_EQ(s, c.expected) << "input " << testing::PrintToString(SStringW(c.input)) << " op "
                                 << static_cast<int>(c.op);
    }
}

TEST(SStringWTrim, OtherCharacterAndChaining) {
    SStringW price = L"00120.500";
    // TrimRight returns the string itself, so calls chain: "00120.500" becomes "00120.5", then
    // "120.5".
    EXPECT_EQ(price.TrimRight(L'0').TrimLeft(L'0'), L"120.5");
    SStringW version = L"10,0,19041,";
    // Only the trailing comma goes; commas inside the text stay.
    EXPECT_EQ(version.Trim(L','), L"10,0,19041");
}

// start is the index where the search begins; expected is the match index, or -1 when none.
struct FindCase {
    const wchar_t* text;
    const wchar_t* needle;
    int start;
    int expected;
};

// An empty needle matches at start even when start equals the length (3 gives 3). A start past the
// end (4) or a negative start gives -1; neither is clamped.
TEST(SStringWFind, SubstringFromStart) {
    const FindCase cases[] = {
        {L"moveok~1.0.3", L"moveok~", 0, 0},
        {L"change", L"moveok~", 0, -1},
        {L"10,0,19041", L"10,0,", 0, 0},
        {L"6.1,10,0,", L"10,0,", 0, 4},
        {L"abcabc", L"bc", 2, 4},
        {L"abcabc", L"bc", 5, -1},
        {L"abc", L"", 3, 3},     // empty needle: found at the start
        {L"abc", L"", 4, -1},    // start past the end
        {L"abc", L"a", -1, -1},  // negative start
        {L"", L"a", 0, -1},
        {L"当前 IP：1.2.3.4 来自于", L"来自于", 0, 14},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(SStringW(c.text).Find(c.needle, c.start), c.expected)
            << testing::PrintToString(SStringW(c.text)) << " needle "
            << testing::PrintToString(SStringW(c.needle)) << " from " << c.start;
    }
    // A null needle finds nothing.
    EXPECT_EQ(SStringW(L"abc").Find(static_cast<const wchar_t*>(nullptr)), -1);
}

TEST(SStringWFind, CharactersForwardAndBackward) {
    const SStringW path = L"C:\\Program Files\\brimla\\update.exe";
    // The separators sit at 2 ("C:" precedes it), at 16 (after "Program Files") and at 23 (the
    // last).
    EXPECT_EQ(path.Find(L'\\'), 2);
    EXPECT_EQ(path.Find(L'\\', 3), 16);
    // A start equal to the length, or a negative one, finds nothing.
    EXPECT_EQ(path.Find(L'\\', path.GetLength()), -1);
    EXPECT_EQ(path.Find(L'\\', -1), -1);
    EXPECT_EQ(path.Find(L'/'), -1);
    EXPECT_EQ(path.ReverseFind(L'\\'), 23);
    // Left of the last separator's index plus one keeps the directory with its trailing backslash.
    EXPECT_EQ(path.Left(path.ReverseFind(L'\\') + 1), L"C:\\Program Files\\brimla\\");
    EXPECT_EQ(path.ReverseFind(L'/'), -1);
    EXPECT_EQ(SStringW().ReverseFind(L'a'), -1);
    // Each CJK character is one unit, so '{' is at index 2.
    EXPECT_EQ(SStringW(L"活动{x}").Find(L'{'), 2);
}

// b is read only for 'M'; the other rows set it to 0.
struct PartCase {
    const wchar_t* text;
    char op;  // 'M' Mid(a, b), 'm' Mid(a), 'L' Left(a), 'R' Right(a)
    int a;
    int b;
    const wchar_t* expected;
};

// Mid clamps rather than fails. Start -2 with count 3 gives "abc": the start moves to 0 but the
// count is not reduced. A count past the end is cut, a negative count gives "", and INT_MAX does
// not overflow start plus count. Left and Right give "" for negative sizes and the whole text for
// oversize ones.
TEST(SStringWParts, ClampedToTheText) {
    const PartCase cases[] = {
        {L"abcdef", 'M', 1, 3, L"bcd"},
        {L"abcdef", 'M', 4, 10, L"ef"},
        {L"abcdef", 'M', 6, 1, L""},
        {L"abcdef", 'M', 9, 1, L""},
        {L"abcdef", 'M', -2, 3, L"abc"},
        {L"abcdef", 'M', 2, -1, L""},
        {L"abcdef", 'M', 1, INT_MAX, L"bcdef"},
        {L"abcdef", 'm', 2, 0, L"cdef"},
        {L"abcdef", 'm', 7, 0, L""},
        {L"abcdef", 'm', -1, 0, L"abcdef"},
        {L"abcdef", 'L', 2, 0, L"ab"},
        {L"abcdef", 'L', 10, 0, L"abcdef"},
        {L"abcdef", 'L', -1, 0, L""},
        {L"abcdef", 'R', 2, 0, L"ef"},
        {L"abcdef", 'R', 10, 0, L"abcdef"},
        {L"abcdef", 'R', -1, 0, L""},
        {L"", 'R', 4, 0, L""},
        {L"update.zip", 'L', 6, 0, L"update"},
    };
    for (const PartCase& c : cases) {
        const SStringW s = c.text;
        SStringW got;
        switch (c.op) {
            case 'M':
                got = s.Mid(c.a, c.b);
                break;
            case 'm':
                got = s.Mid(c.a);
                break;
            case 'L':
                got = s.Left(c.a);
                break;
            // Any op other than 'M', 'm' and 'L' is treated as Right.
            default:
                got = s.Right(c.a);
                break;
        }
        EXPECT_EQ(got, c.expected)
            << testing::PrintToString(s) << " " << c.op << "(" << c.a << ", " << c.b << ")";
    }
}

// Left and Right clamp, so inputs of fewer than 8 characters repeat text: "123456" gives "1234" +
// "***" + "3456".
SStringW MaskPhone(const SStringW& phone) {
    return phone.Left(4) + L"***" + phone.Right(4);
}

TEST(SStringWParts, PhoneMaskFirstFourAndLastFour) {
    EXPECT_EQ(MaskPhone(L"18651239236"), L"1865***9236");
    EXPECT_EQ(MaskPhone(L"123456"), L"1234***3456");  // parts overlap
    EXPECT_EQ(MaskPhone(L"123"), L"123***123");       // shorter than 4: whole on both sides
    EXPECT_EQ(MaskPhone(L""), L"***");
}

// count is the value Replace returns, the number of replacements made.
struct ReplaceCase {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    int count;
    const wchar_t* expected;
};

// Replace scans left to right and resumes after each match, so "aaa" with "aa" gives "ba".
// Replacement text is not searched again, so "b" to "bb" makes one change instead of looping. An
// empty pattern replaces nothing and returns 0.
TEST(SStringWReplace, AllOccurrences) {
    const ReplaceCase cases[] = {
        {L"line1\r\nline2\r\n", L"\r\n", L"\\@n", 2, L"line1\\@nline2\\@n"},
        {L"line1\\@nline2\\@n", L"\\@n", L"\r\n", 2, L"line1\r\nline2\r\n"},
        {L"a\nb\rc", L"\r\n", L"\\@n", 0, L"a\nb\rc"},  // lone CR or LF stay
        {L"aaaa", L"aa", L"b", 2, L"bb"},
        {L"aaa", L"aa", L"b", 1, L"ba"},    // left to right, no overlap
        {L"abc", L"b", L"bb", 1, L"abbc"},  // new text holds the old one
        {L"abc", L"b", L"", 1, L"ac"},
        {L"abc", L"", L"x", 0, L"abc"},
        {L"", L"a", L"x", 0, L""},
    };
    for (const ReplaceCase& c : cases) {
        SStringW s = c.text;
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << testing::PrintToString(SStringW(c.text));
        EXPECT_EQ(s, c.expected) << testing::PrintToString(SStringW(c.text));
    }
}

TEST(SStringWReplace, Characters) {
    SStringW url = L"http:\\\\host\\a\\b";
    // The literal holds four backslashes (two after "http:", one before a, one before b), hence 4.
    EXPECT_EQ(url.Replace(L'\\', L'/'), 4);
    EXPECT_EQ(url, L"http://host/a/b");
    SStringW cut = L"ab;cd;ef";
    // Both semicolons count as replaced, but the first NUL now ends the text, leaving "ab" of
    // length 2.
    EXPECT_EQ(cut.Replace(L';', L'\0'), 2);
    EXPECT_EQ(cut, L"ab");
    EXPECT_EQ(cut.GetLength(), 2);
}

// Only the sign is specified, so (got > 0) - (got < 0) reduces the result to -1, 0 or 1. The '_'
// row shows that folding goes to lower case: '_' (0x5F) is below 'a' (0x61) but above 'A' (0x41).
TEST(SStringWCase, CompareNoCaseFoldsAsciiOnly) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    const Case cases[] = {
        {L"WXPAY", L"wxpay", 0},
        {L"radio2_1", L"RADIO2_1", 0},
        {L"还原线路列表", L"还原线路列表", 0},
        {L"Ä", L"ä", -1},    // U+00C4 vs U+00E4: not folded
        {L"Ａ", L"ａ", -1},  // full-width letters are not folded
        {L"_", L"A", -1},    // folds to lower case, so '_' sorts before letters
        {L"abc", L"ABCD", -1},
        {L"b", L"A", 1},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        const int got = SStringW(c.a).CompareNoCase(c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << testing::PrintToString(SStringW(c.a)) << " vs "
                                                 << testing::PrintToString(SStringW(c.b));
    }
    EXPECT_NE(SStringW(L"a").Compare(L"A"), 0);
    EXPECT_EQ(SStringW(L"abc").Compare(L"abc"), 0);
    // A null argument compares as empty: "abc" is greater, and an empty string equals it.
    EXPECT_GT(SStringW(L"abc").Compare(nullptr), 0);
    EXPECT_EQ(SStringW().CompareNoCase(nullptr), 0);
}

TEST(SStringWCase, MakeLowerTouchesAsciiOnly) {
    SStringW name = L"User-ÄÖ-Ａ-Name1";
    // MakeLower returns the string, and only A-Z change: Ä, Ö and the full-width Ａ stay as they
    // are.
    EXPECT_EQ(name.MakeLower(), L"user-ÄÖ-Ａ-name1");
}

TEST(SStringWFormat, WindowsSpecifiers) {
    const SStringW user = L"张三";
    const SStringA ip = "10.0.0.1";
    SStringW s;
    // In the wide Format, %s takes a wide string and %S a narrow one. SStringW and SStringA
    // objects are passed directly as variadic arguments.
    s.Format(L"username=%s&ip=%S&code=%d", user, ip, -7);
    EXPECT_EQ(s, L"username=张三&ip=10.0.0.1&code=-7");
    // Format returns the result, so it can be compared inline. %02X pads 0x0A to "0A", %u prints
    // 4000000000 beyond INT_MAX, and %c takes a wchar_t.
    EXPECT_EQ(s.Format(L"%02X%02X|%02x|%u|%%|%c", 0x0A, 255, 0xab, 4000000000u, L'中'),
              L"0AFF|ab|4000000000|%|中");
    EXPECT_EQ(s.Format(L"已发送(%d)", 59), L"已发送(59)");
    // A std::wstring is accepted for %s as well.
    EXPECT_EQ(s.Format(L"%s元", std::wstring(L"9.9")), L"9.9元");
    EXPECT_EQ(s.Format(L"%04d-%02d", 7, 3), L"0007-03");
    EXPECT_EQ(s.Format(L"no arguments"), L"no arguments");
}

// s is both target and argument; the result "[abc|abc]" shows both %s read the old text, not the
// partly written output.
TEST(SStringWFormat, ArgumentMayBeTheStringItself) {
    SStringW s = L"abc";
    s.Format(L"[%s|%s]", s, s);
    EXPECT_EQ(s, L"[abc|abc]");
    // AppendFormat with the string itself as argument doubles it.
    s.AppendFormat(L"%s", s);
    EXPECT_EQ(s, L"[abc|abc][abc|abc]");
}

TEST(SStringWFormat, AppendFormatAddsToTheEnd) {
    SStringW page = L"共";
    page.AppendFormat(L"%d/%d页", 2, 5);
    EXPECT_EQ(page, L"共2/5页");
    SStringW empty;
    // AppendFormat on an empty string yields just the formatted text.
    empty.AppendFormat(L"%d", 0);
    EXPECT_EQ(empty, L"0");
}

TEST(SStringAFormat, NarrowRulesAreReversed) {
    const SStringW wide = L"host";
    SStringA a;
    // SStringA swaps the meanings: %s takes a narrow string and %S a wide one.
    a.Format("%s:%S:%d", SStringA("10.0.0.1"), wide, 80);
    EXPECT_EQ(a, "10.0.0.1:host:80");
    a.AppendFormat("%02X", 0x7F);
    EXPECT_EQ(a, "10.0.0.1:host:807F");
}

TEST(SStringA, BasicOperations) {
    SStringA ip;
    EXPECT_TRUE(ip.IsEmpty());
    ip = "192.168.1.20";
    EXPECT_EQ(ip.GetLength(), 12);
    EXPECT_EQ(std::string(ip.c_str()), "192.168.1.20");
    EXPECT_EQ(ip.ReverseFind('.'), 9);
    EXPECT_EQ(ip.Mid(10), "20");
    SStringA copy = ip;
    ip.Empty();
    EXPECT_TRUE(ip.IsEmpty());
    EXPECT_EQ(copy, "192.168.1.20");
    // Bytes above 0x7F order after ASCII (unsigned comparison).
    EXPECT_LT(SStringA("z"), SStringA("\xD6\xD0"));
}

struct IntCase {
    const wchar_t* text;
    int expected;
};

// ToInt skips leading white space, takes one sign and then decimal digits, and stops at the first
// other character. A sign not followed directly by a digit ("- 5") gives 0. "0x1F" stops at 'x',
// giving 0. Out-of-range values saturate at INT_MAX or INT_MIN instead of wrapping.
TEST(SStringWInt, ToIntFollowsWtoi) {
    const IntCase cases[] = {
        {L"42", 42},
        {L"  \t\n42abc", 42},
        {L"-17", -17},
        {L"+5", 5},
        {L"12 34", 12},
        {L"- 5", 0},
        {L"abc", 0},
        {L"", 0},
        {L"0x1F", 0},  // no hexadecimal here
        {L"007", 7},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"-99999999999999999999", INT_MIN},
        {L"99999999999999999999", INT_MAX},
        // The Windows C runtime's white space and digits: the ideographic space and
        // full-width digits of Chinese input count.
        {L"\u3000"
         L"5",
         5},
        {L"\u00a0\uff11\uff12", 12},
        {L"\uff0d3", 0},  // a full-width minus is no sign
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(SStringW(c.text).ToInt(), c.expected) << testing::PrintToString(SStringW(c.text));
    }
    // SStringA parses the same way: leading blank skipped, "s" ends the number.
    EXPECT_EQ(SStringA(" -300s").ToInt(), -300);
}

// ok is what ToIntHexOrDec returns; expected is the value it leaves in its output argument.
struct HexCase {
    const wchar_t* text;
    bool ok;
    int expected;
};

// A 0x or 0X prefix selects hexadecimal, and digits stop at the first non-hex character. Values
// keep only the low 32 bits: 0xFFFFFFFF becomes -1 and 0x100000001 becomes 1. Without the prefix
// it parses decimal, so "010" is 10. A bare "0x", or one followed by no hex digit, fails.
TEST(SStringWInt, HexOrDecimal) {
    const HexCase cases[] = {
        {L"0x1F", true, 31},       {L"0X1f", true, 31},
        {L"0x4E2D", true, 0x4E2D}, {L"0xD83Dzz", true, 0xD83D},  // stops at the first non-digit
        {L"0xFFFFFFFF", true, -1},                               // 32-bit wrap
        {L"0x100000001", true, 1}, {L"  12", true, 12},
        {L"12px", true, 12},       {L"-12", true, -12},
        {L"010", true, 10},  // decimal, not octal
        {L"0", true, 0},           {L"0x", false, 0},
        {L"0xG1", false, 0},       {L"x1F", false, 0},
        {L"abc", false, 0},        {L"", false, 0},
    };
    for (const HexCase& c : cases) {
        // The value is preset to 12345 so each row checks what is written; failed rows expect 0,
        // which shows that failure stores 0 rather than leaving the value unchanged.
        int value = 12345;
        EXPECT_EQ(SStringW(c.text).ToIntHexOrDec(value), c.ok)
            << testing::PrintToString(SStringW(c.text));
        EXPECT_EQ(value, c.expected) << testing::PrintToString(SStringW(c.text));
    }
}

}  // namespace
