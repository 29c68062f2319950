// The JSON reader's dialect walked without a tree, against the JSON library itself: the same
// texts taken and refused, the same strings and numbers.
#include "service/json_pull.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <random>
#include <string>
#include <vector>

#include "service/json_reply.h"

namespace {

using namespace std::string_literals;

// Whether the walk takes the whole root value.
bool PullTakes(const std::string& text) {
    JsonPull pull(text);
    return pull.Skip(pull.Next()) && pull.Next().event == JsonPull::Event::kDone;
}

bool LibraryTakes(const std::string& text) {
    Json::Value root;
    return ReadPreparedJsonReply(text, &root);
}

std::string Nested(int levels, const std::string& inside) {
    return std::string(static_cast<size_t>(levels), '[') + inside +
           std::string(static_cast<size_t>(levels), ']');
}

TEST(JsonPull, TakesWhatTheLibraryTakes) {
    const std::string texts[] = {
        // plain JSON and its edges
        R"({"a":[1,-2,3.5e-3,true,false,null,"x"],"b":{}})",
        "[]",
        "{}",
        "7",
        R"("")",
        "  {\n\t\"a\" : 1 }  ",
        "",
        "   ",
        "{",
        "[1",
        R"({"a"})",
        R"({"a":})",
        R"({"a" 1})",
        R"({1:2})",
        "{'a':1}",
        "[01]",
        "[-0]",
        "[-]",
        "[+1]",
        "[+]",
        "[1.]",
        "[.5]",
        "[-.5]",
        "[1e]",
        "[1e+]",
        "[1e5]",
        "[1E-5]",
        "[1.5e+05]",
        "[1e999]",
        "[-1e999]",
        "[1e-999]",
        "[" + std::string(400, '9') + "]",
        "[18446744073709551615]",
        "[18446744073709551616]",
        "[-9223372036854775808]",
        "[-9223372036854775809]",
        "[NaN]",
        "[Infinity]",
        "[-Infinity]",
        "[+Infinity]",
        "[tru]",
        "[nul]",
        "[truex]",
        "[nullnull]",
        "[1 2]",
        "[1,,2]",
        "[,1]",
        // commas the library lets close a container
        "[1,]",
        R"({"a":1,})",
        "[,]",
        "{,}",
        "[1,,]",
        // comments as blanks, and where they are not taken
        "/* c */ [1] // c",
        "[1 /* c */, 2]",
        "[/* c */ 1]",
        "[1, /* c */ ]",
        "[/**/]",
        R"({/* c */ "a":1})",
        R"({"a" /* c */ :1})",
        R"({"a": /* c */ 1})",
        R"({"a":1 /* c */})",
        "[1] /* open",
        "/* open",
        "// only",
        "/x [1]",
        "[1 /x ]",
        "[1 // c\n]",
        "[1 // c\r]",
        "[1 // c",
        "/*/[1]",
        "[1] /*/",
        "[1 /*/",
        "/**/[1]",
        "/***/[1]",
        "/* * / */[1]",
        // the token after comments that follow a member is passed over, whatever it is
        R"({"a":1 /* c */ "b":2})",
        R"({"a":1 /* c */ "b" "c":2})",
        R"({"a":1 /* c */ @ "c":2})",
        R"({"a":1 /* c */ , "c":2})",
        R"({"a":1 /* c */ ] "c":2})",
        R"({"a":1 /* c */)",
        "{\"a\":1 /* c */ \0 \"c\":2}"s,
        // strings
        R"(["\u0041\ud83d\ude00"])",
        R"(["\ud83d"])",
        R"(["\ud83dx\u0041"])",
        R"(["\ud83d\u00"])",
        R"(["\u12"])",
        R"(["\uzzzz"])",
        R"(["\x"])",
        R"(["\/\b\f\n\r\t\"\\"])",
        "[\"a\x01\nb\"]",
        "[\"\\",
        "[\"abc",
        "[\"a\0b\"]"s,
        // zero bytes and what follows the root
        "[1]\0garbage"s,
        "[1,\0 2]"s,
        "\0[1]"s,
        "[1] trailing",
        "{} {",
        "\xEF\xBB\xBF[1]",
        "\xEF\xBB[1]",
        " \xEF\xBB\xBF[1]",
        // nesting up to the library's limit and past it
        Nested(kMaxJsonLevel, ""),
        Nested(kMaxJsonLevel + 1, ""),
        Nested(kMaxJsonLevel - 1, "1"),
        Nested(kMaxJsonLevel, "1"),
        Nested(kMaxJsonLevel, "{}"),
        R"({"a":)" + Nested(kMaxJsonLevel - 1, "") + "}",
        R"({"a":)" + Nested(kMaxJsonLevel, "") + "}",
        // keys
        R"({"a":1,"a":2})",
        R"({"":1})",
        R"({"\u0061":1})",
        R"({"\q":1})",
        R"({"a\"b":1})",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size() > 200 ? text.substr(0, 200) + "..." : text);
        EXPECT_EQ(PullTakes(text), LibraryTakes(text));
    }
}

// Texts made of the dialect's pieces, small enough for every mistake to show up many times.
TEST(JsonPull, GeneratedTextsAgreeWithTheLibrary) {
    const std::vector<std::string> pieces = {
        "{",
        "}",
        "[",
        "]",
        ",",
        ":",
        " ",
        "\n",
        "\r",
        "/*",
        "*/",
        "//",
        "/",
        "*",
        "\"",
        "\"a\"",
        "\"\\u",
        "d83d",
        "0041",
        "\\",
        "\"k\"",
        "\"\\n\"",
        "1",
        "-",
        "+",
        ".",
        "e",
        "E",
        "0",
        "9",
        "true",
        "false",
        "null",
        "tru",
        "I",
        "N",
        "'",
        "x",
        "1.5",
        "-0",
        "1e2",
        ":1",
        ",1",
        "{\"a\":",
        "\"b\":[",
        std::string(1, '\0'),
        "\xEF\xBB\xBF",
    };
    std::mt19937 random(20261215);
    int taken = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        const bool library = LibraryTakes(text);
        ASSERT_EQ(PullTakes(text), library) << '"' << text << '"';
        taken += library;
    }
    // Enough of them are taken for the comparison to say something about both sides.
    EXPECT_GT(taken, 1000);
}

TEST(JsonPull, ScalarsDecodeAsTheLibraryDecodes) {
    const std::string strings[] = {
        R"("")",
        R"("plain")",
        R"("\u0041\u00e6\u6df1")",
        R"("\ud83d\ude00")",
        R"("\udc00")",
        R"("\u0000x")",
        R"("\"\\\/\b\f\n\r\t")",
        "\"\xE6\xB7\xB1\x01\"",
        R"("\ud800\u0041")",
    };
    for (const std::string& token : strings) {
        SCOPED_TRACE(token);
        Json::Value library;
        ASSERT_TRUE(ReadPreparedJsonReply("[" + token + "]", &library));
        std::string decoded;
        ASSERT_TRUE(DecodeJsonString(token, &decoded));
        EXPECT_EQ(decoded, library[0].asString());
    }
    const std::string numbers[] = {
        "0",
        "-0",
        "-",
        "007",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "9223372036854775807",
        "9223372036854775808",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1.5",
        "1.",
        "-.5",
        "+2",
        "1e3",
        "12e-2",
        "99999999999999999999999999",
    };
    for (const std::string& token : numbers) {
        SCOPED_TRACE(token);
        Json::Value library;
        ASSERT_TRUE(ReadPreparedJsonReply("[" + token + "]", &library));
        Json::Value decoded;
        ASSERT_TRUE(DecodeJsonNumber(token, &decoded));
        EXPECT_EQ(decoded.type(), library[0].type());
        EXPECT_EQ(decoded, library[0]);
        // The int reading: exactly the integers that fit an int.
        const bool integer =
            library[0].type() == Json::intValue || library[0].type() == Json::uintValue;
        int small = 0;
        ASSERT_EQ(DecodeJsonInt(token, &small), integer && library[0].isInt());
        if (integer && library[0].isInt()) {
            EXPECT_EQ(small, library[0].asInt());
        }
    }
}

}  // namespace
