#include "service/json_reply.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// A failed read records a failure that names the text, but still returns the empty root so the
// calling test goes on and its own checks fail as well.
Json::Value Parse(const std::string& text) {
    Json::Value root;
    EXPECT_TRUE(ReadJsonReply(std::string_view(text), &root)) << text;
    return root;
}

struct TextCase {
    const char* name;
    Json::Value value;
    std::wstring expected;  // "<kept>" when the out text stays as it was
};

TEST(JsonValueToWString, ValueTable) {
    const std::wstring kept = L"<kept>";
    const TextCase cases[] = {
        {"integer", Json::Value(42), L"42"},
        {"negative", Json::Value(-7), L"-7"},
        {"whole floating", Json::Value(3.0), L"3"},
        {"fraction", Json::Value(1.5), kept},
        {"beyond int", Json::Value(Json::Int64(1) << 40), kept},
        {"true", Json::Value(true), kept},
        {"null", Json::Value(), kept},
        {"object", Json::Value(Json::objectValue), kept},
        {"array", Json::Value(Json::arrayValue), kept},
        {"string", Json::Value("abc"), L"abc"},
        {"empty string", Json::Value(""), L""},
        {"UTF-8 string", Json::Value("\xE4\xB8\xAD"), L"中"},
        {"escape kept by the reader", Json::Value("abc\\u4e2d"), L"abc中"},
        {"zero byte", Json::Value(std::string("ab\0cd", 5)), L"ab"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring out = kept;
        JsonValueToWString(c.value, out);
        EXPECT_EQ(out, c.expected);
    }
}

struct IntCase {
    const char* name;
    Json::Value value;
    int expected;  // -999: unchanged
};

// Here -999 marks "not written". Strings are read as a leading integer: blanks and a sign are
// taken, trailing letters are ignored, no digits gives 0, and too many digits clamp to INT_MAX.
// Fractions, null, booleans and objects leave the int as it was.
TEST(JsonValueToInt, ValueTable) {
    const IntCase cases[] = {
        {"number", Json::Value(7), 7},
        {"whole floating", Json::Value(12.0), 12},
        {"fraction", Json::Value(2.5), -999},
        {"string of digits", Json::Value("17"), 17},
        {"string with blanks and sign", Json::Value("  -23abc"), -23},
        {"string without digits", Json::Value("abc"), 0},
        {"empty string", Json::Value(""), 0},
        {"huge string clamps", Json::Value("99999999999"), INT_MAX},
        {"null", Json::Value(), -999},
        {"boolean", Json::Value(true), -999},
        {"object", Json::Value(Json::objectValue), -999},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        int out = -999;
        JsonValueToInt(c.value, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ReadJsonReply, KeepsUnicodeEscapesAndDecodesTheOthers) {
    const Json::Value root = Parse(R"({"msg":"\u767b\u5f55","q":"a\"b\\c\/d\n\t","k\u0041":1})");
    EXPECT_EQ(root["msg"].asString(), "\\u767b\\u5f55");
    EXPECT_EQ(root["q"].asString(), "a\"b\\c/d\n\t");
    EXPECT_TRUE(root.isMember("k\\u0041"));
    std::wstring msg;
    JsonValueToWString(root["msg"], msg);
    EXPECT_EQ(msg, L"登录");
    // An escaped backslash before "u" is a backslash, then the text goes on.
    std::wstring path;
    JsonValueToWString(Parse(R"({"p":"C:\\u0041"})")["p"], path);
    EXPECT_EQ(path, L"C:A");
}

TEST(ReadJsonReply, ParsesTheUtf8BytesOfTheReply) {
    // 数 is 0xCA 0xFD in GBK, 表 0xB1 0xED; through UTF-8 nothing can be mistaken for '\'.
    Json::Value root;
    ASSERT_TRUE(
        ReadJsonReply(std::wstring(L"{\"msg\":\"数据表\\u4e2d\",\"code\":\"200\"}"), &root));
    std::wstring msg;
    JsonValueToWString(root["msg"], msg);
    EXPECT_EQ(msg, L"数据表中");
    int code = 0;
    // "code" arrives as the string "200", and JsonValueToInt still yields 200 through its string
    // reading.
    JsonValueToInt(root["code"], code);
    EXPECT_EQ(code, 200);
}

TEST(ReadJsonReply, FailuresLeaveTheRootAndNeverThrow) {
    // Each failing read below must return false without throwing and leave root holding "before".
    // The inputs are junk text, a cut-off object, an empty text and 2000 open brackets.
    Json::Value root("before");
    EXPECT_FALSE(ReadJsonReply(std::string_view("not json"), &root));
    EXPECT_FALSE(ReadJsonReply(std::string_view("{\"code\":"), &root));
    EXPECT_FALSE(ReadJsonReply(std::string_view(""), &root));
    EXPECT_FALSE(ReadJsonReply(std::string_view(std::string(2000, '[')), &root));
    EXPECT_EQ(root.asString(), "before");

    // Leading junk is refused by default. With the third argument true, the same text is read from
    // its brace, while a text with no brace at all still fails.
    EXPECT_FALSE(ReadJsonReply(std::string_view("junk {\"code\":200}"), &root));
    ASSERT_TRUE(ReadJsonReply(std::string_view("junk {\"code\":200}"), &root, true));
    EXPECT_EQ(root["code"].asInt(), 200);
    EXPECT_FALSE(ReadJsonReply(std::string_view("no brace"), &root, true));
}

TEST(JsonMember, AnyShapeIsSafe) {
    const Json::Value array = Parse("[1,2]");
    const Json::Value text = Parse("\"x\"");
    const Json::Value object = Parse(R"({"a":null,"b":0,"data":[{"c":"1"}]})");
    // JsonMember on an array, on a string, or on the null that comes from a missing member returns
    // null, so a chain of lookups can go past a missing level.
    EXPECT_TRUE(JsonMember(array, "a").isNull());
    EXPECT_TRUE(JsonMember(text, "a").isNull());
    EXPECT_TRUE(JsonMember(JsonMember(object, "missing"), "deeper").isNull());
    // JsonHas is false for a member whose value is null and for non-objects, but true for a member
    // holding 0.
    EXPECT_FALSE(JsonHas(object, "a"));
    EXPECT_TRUE(JsonHas(object, "b"));
    EXPECT_FALSE(JsonHas(array, "b"));
    // The index 0u picks the array-index overload of operator[]; a plain 0 could also match the
    // const char* overload.
    EXPECT_TRUE(JsonHas(JsonMember(object, "data")[0u], "c"));
    std::wstring out = L"kept";
    JsonValueToWString(JsonMember(array, "x"), out);
    EXPECT_EQ(out, L"kept");
}

TEST(KeepUnicodeEscapes, OnlyInsideStrings) {
    EXPECT_EQ(KeepUnicodeEscapes(R"({"a":"\u0041"})"), R"({"a":"\\u0041"})");
    EXPECT_EQ(KeepUnicodeEscapes(R"({"a":"\\u0041"})"), R"({"a":"\\u0041"})");
    EXPECT_EQ(KeepUnicodeEscapes(R"({"a":"\"\u"})"), R"({"a":"\"\\u"})");
    EXPECT_EQ(KeepUnicodeEscapes(R"(\u0041)"), R"(\u0041)");
}

TEST(KeepUnicodeEscapes, RunsAroundEscapesAndEndsAreKept) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"(["x\u","\u0041y"])", R"(["x\\u","\\u0041y"])"},  // escapes at both ends of strings
        {R"({"k\u0041":1})", R"({"k\\u0041":1})"},           // in a member name
        {R"(["a\\","\u"])", R"(["a\\","\\u"])"},             // an escaped backslash ends a string
        {R"(["\)", R"(["\)"},                                // a backslash as the last byte
        {R"(["\")", R"(["\")"},               // an escaped quote leaves the string open
        {R"(\u "\u" \u)", R"(\u "\\u" \u)"},  // outside strings nothing changes
        // runs longer than a machine word, with the bytes that matter at every offset
        {R"(["0123456789abcdef\u0041","x\\0123456789\"0123\u0042abcdefgh"])",
         R"(["0123456789abcdef\\u0041","x\\0123456789\"0123\\u0042abcdefgh"])"},
        {R"({"abcdefghijklmnop":"ijklmnopqrstuvwx\\u0041"} \u0041)",
         R"({"abcdefghijklmnop":"ijklmnopqrstuvwx\\u0041"} \u0041)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(KeepUnicodeEscapes(c.in), c.out);
    }
}

// The pass against a plain reading of it, byte by byte, on random texts of the bytes that
// matter, long enough for the word-wide scans and their tails.
std::string KeepUnicodeEscapesByteByByte(const std::string& json) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        out.push_back(json[i]);
        if (json[i] == '"') {
            inString = !inString;
        } else if (inString && json[i] == '\\' && i + 1 < json.size()) {
            if (json[i + 1] == 'u')
                out.push_back('\\');
            out.push_back(json[++i]);
        }
    }
    return out;
}

TEST(KeepUnicodeEscapes, AgreesWithAByteByByteReading) {
    // Quotes and backslashes make up four of the eight entries, so strings and escapes start and
    // end often.
    const char alphabet[] = {'"', '\\', 'u', 'a', '{', ':', '"', '\\'};
    unsigned seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        // This is a linear congruential step. Since >> binds tighter than &, the length (seed >>
        // 16) & 63 lies between 0 and 63. Each byte is then picked by (seed >> 16) & 7 from the
        // eight alphabet entries.
        seed = seed * 1103515245u + 12345u;
        std::string json(seed >> 16 & 63, ' ');
        for (char& c : json) {
            seed = seed * 1103515245u + 12345u;
            c = alphabet[seed >> 16 & 7];
        }
        ASSERT_EQ(KeepUnicodeEscapes(json), KeepUnicodeEscapesByteByByte(json)) << json;
    }
}

// A reply with no escape is read as it is; one with escapes keeps them for the text readers.
TEST(ReadJsonReply, TextsKeepTheirEscapesWithOrWithoutPrePass) {
    Json::Value root;
    ASSERT_TRUE(ReadJsonReply(std::string_view(R"({"a":"x\ty","b":"q\"r"})"), &root, false));
    EXPECT_EQ(root["a"].asString(), "x\ty");
    EXPECT_EQ(root["b"].asString(), "q\"r");
    ASSERT_TRUE(ReadJsonReply(std::string_view(R"({"a":"x\ty","b":"\u4E2D"})"), &root, false));
    EXPECT_EQ(root["a"].asString(), "x\ty");
    EXPECT_EQ(root["b"].asString(), "\\u4E2D");
    std::wstring text;
    JsonValueToWString(root["b"], text);
    EXPECT_EQ(text, L"\u4E2D");
}

}  // namespace
