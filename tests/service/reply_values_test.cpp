// The single-value readers: their shortcut for plain ASCII texts gives what the full
// conversion gives, wherever in a text the bytes that end the shortcut stand.
#include "service/reply_values.h"

#include <gtest/gtest.h>

#include <string>

#include "common/scrambler.h"
#include "service/json_reply.h"

namespace {

// Gives the result of the full conversion through JsonValueToWString, which both readers must
// match.
std::wstring Full(const Json::Value& value) {
    std::wstring text;
    JsonValueToWString(value, text);
    return text;
}

// Each mark is put at every offset of letter texts 0 to 20 bytes long. This covers a mark at the
// start, in the middle and at the end of texts of many lengths.
TEST(ReplyValues, TextsAsTheFullConversionAtEveryOffset) {
    // The bytes that must leave the shortcut, and some that must not.
    const std::string marks[] = {
        "\\u0041", "\\u4e2d", "\\u", std::string(1, '\0'), "\xC3\xA9", "\\n", "\\", "u",
        "\"",      "\x7F",    "~",
    };
    for (const std::string& mark : marks) {
        for (size_t length = 0; length <= 20; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string text;
                for (size_t i = 0; i < length; ++i)
                    text.push_back(static_cast<char>('a' + i % 26));
                text.insert(at, mark);
                SCOPED_TRACE(testing::Message() << "mark " << mark.size() << " bytes, length "
                                                << length << ", at " << at);
                // Building the value from a begin and end pointer keeps an embedded zero byte as
                // part of the text.
                const Json::Value value(text.data(), text.data() + text.size());
                EXPECT_EQ(ReplyText(value), Full(value));
                EXPECT_EQ(ReplyTextW(value).str(), SOUI::SStringW(Full(value)).str());
            }
        }
    }
}

TEST(ReplyValues, ScrambledTexts) {
    const std::string key = "Bm7#qL2x!";
    struct Case {
        const char* name;
        std::string scrambled;
        std::wstring expected;
    };
    // The 16 plain bytes give 32 hex characters, and substr(1) leaves 31 for the odd-length case.
    const std::string hex = XorHexEncode(key, "nodepass12345678");
    const Case cases[] = {
        {"short", XorHexEncode(key, "PC"), L"PC"},
        {"longer than a word", hex, L"nodepass12345678"},
        {"ends at a zero byte", XorHexEncode(key, std::string("ab\0cd", 5)), L"ab"},
        {"empty", "", L""},
        {"odd length", hex.substr(1), L""},
        {"not hexadecimal", "zz" + hex, L""},
        {"escape kept in the text", "\\u0041" + hex, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json::Value value(c.scrambled);
        // Decoding stops at a zero byte. Empty, odd-length or non-hexadecimal input, or input
        // starting with a kept escape, gives empty text.
        EXPECT_EQ(ReplyScrambledText(value, key).str(), c.expected);
    }
}

}  // namespace
