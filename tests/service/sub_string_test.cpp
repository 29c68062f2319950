/*
 * Table test of SubStringBetween. The function returns the text between the first start marker and
 * the first end marker found after it, and can keep either marker. When either marker is missing
 * it returns an empty string.
 */
#include "service/sub_string.h"

#include <gtest/gtest.h>

namespace {

TEST(SubStringBetween, Table) {
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* start;
        const wchar_t* end;
        bool keepStart;
        bool keepEnd;
        const wchar_t* expected;
    } cases[] = {
        {"field", L"<b>ip</b>", L"<b>", L"</b>", false, false, L"ip"},
        {"first end after start", L"x</b><b>ip</b>tail</b>", L"<b>", L"</b>", false, false, L"ip"},
        {"CJK markers", L"当前 IP：1.2.3.4 来自于：中国 北京\n", L"IP：", L" ", false, false,
         L"1.2.3.4"},
        {"full-width colon to line end", L"来自于：中国 北京 电信\n下一行\n", L"来自于：", L"\n",
         false, false, L"中国 北京 电信"},
        // The end text is looked for from one character past the start text.
        {"end right behind start is skipped", L"来自于：\n下一行\n", L"来自于：", L"\n", false,
         false, L"\n下一行"},
        {"end only right behind start", L"来自于：\n", L"来自于：", L"\n", false, false, L""},
        {"one-character field", L"<b>x</b>", L"<b>", L"</b>", false, false, L"x"},
        {"start at the end of the text", L"ab<b>", L"<b>", L"</b>", false, false, L""},
        {"start missing", L"abc</b>", L"<b>", L"</b>", false, false, L""},
        {"end missing", L"<b>abc", L"<b>", L"</b>", false, false, L""},
        {"end only before start", L"</b><b>abc", L"<b>", L"</b>", false, false, L""},
        {"empty text", L"", L"<b>", L"</b>", false, false, L""},
        {"keep start", L"<b>ip</b>", L"<b>", L"</b>", true, false, L"<b>ip"},
        {"keep end", L"<b>ip</b>", L"<b>", L"</b>", false, true, L"ip</b>"},
        {"keep both", L"..<b>ip</b>..", L"<b>", L"</b>", true, true, L"<b>ip</b>"},
        {"same marker", L"|a|b|", L"|", L"|", false, false, L"a"},
    };
    // The row name is streamed on failure because all rows share one loop. The "same marker" row
    // shows the end search begins after the start marker, so "|a|b|" gives "a" and not an empty
    // field.
    for (const auto& c : cases) {
        EXPECT_EQ(SubStringBetween(c.text, c.start, c.end, c.keepStart, c.keepEnd).str(),
                  c.expected)
            << c.name;
    }
}

}  // namespace
