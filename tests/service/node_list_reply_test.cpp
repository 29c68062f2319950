// A node-list reply walked straight into records against the same reply parsed as a tree: the
// same frame and the same records, whatever the reply holds; and a frame of only what is read.
#include "service/node_list_reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "platform/text.h"
#include "service/json_reply.h"
#include "service/reply_parsers.h"

namespace {

// Hex text of the XOR of text with FieldKey(). The test replies carry server_ip, ping_ip,
// device_type, vp, vn and support in this form, and both readers are given the same key.
std::string Scrambled(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// Every field of a record and its address texts, as one text to compare and show.
std::string Describe(const ProxyNode& n, const ProxyNodeHosts& h) {
    // Each field is written as name=value; so text moving from one field into the next changes the
    // result. Numbers follow, and the three mode flags run together, so 1, 0, 1 prints as 101.
    // Each host comes after its flag, so an absent host differs from an empty one.
    std::ostringstream out;
    const auto w = [&](const wchar_t* name, const std::wstring& text) {
        out << plat::WideToUtf8(name) << '=' << plat::WideToUtf8(text) << ';';
    };
    w(L"id", n.id.str());
    w(L"area_id", n.area_id.str());
    w(L"server_name", n.server_name.str());
    w(L"server_ip", n.server_ip);
    w(L"ping_ip", n.ping_ip);
    w(L"server_memo", n.server_memo.str());
    w(L"device_type", n.device_type.str());
    w(L"vp", n.vp.str());
    w(L"vn", n.vn.str());
    w(L"vp_copy", n.vp_copy.str());
    w(L"vn_copy", n.vn_copy.str());
    w(L"server_type", n.server_type.str());
    w(L"support", n.support.str());
    w(L"l2tp_key", n.l2tp_key.str());
    w(L"server_user", n.server_user.str());
    w(L"is_recommend", n.is_recommend.str());
    out << "online=" << n.online << ";is_run=" << n.is_run << ";level=" << n.level
        << ";max_online=" << n.max_online << ";modes=" << n.mode_supported[0] << n.mode_supported[1]
        << n.mode_supported[2] << ";hosts=" << h.hasServerIp << ':' << h.serverHost << ','
        << h.hasPingIp << ':' << h.pingHost;
    return out.str();
}

// What the frame is read for: code, message, the kind of data, its counts (a container only
// by its kind) and the list's shape; then the records.
std::string Describe(bool readable, const NodeListReply& r) {
    // A refused reply is compared only by whether it was refused for too many nodes. Any frame or
    // records a reader left behind on refusal are not compared.
    if (!readable)
        return r.tooManyNodes ? "too many" : "unreadable";
    // Arrays and objects compare by kind alone, so containers the two readers store differently
    // still match. Any other value compares by its styled text, which tells a number from a text
    // with the same digits.
    const auto read = [](const Json::Value& value) {
        if (value.isArray())
            return std::string("array");
        if (value.isObject())
            return std::string("object");
        return value.toStyledString();
    };
    std::ostringstream out;
    const Json::Value& data = r.frame.Data();
    out << "code=" << r.frame.code << " msg=" << r.frame.hasMsg << ':'
        << plat::WideToUtf8(r.frame.msg) << " data=" << read(data)
        << " shape=" << HasNodeListShape(data);
    // page_size is read even though Reply never sends it, so its absence must look the same from
    // both readers.
    for (const char* count : {"count", "pages", "page_size", "current_page"})
        out << ' ' << count << '=' << read(JsonMember(data, count));
    // hosts is read at each record's index, so each reader must give one hosts entry per record.
    for (size_t i = 0; i < r.nodes.size(); ++i)
        out << "\n" << Describe(r.nodes[i], r.hosts[i]);
    return out.str();
}

// The walk gives what the tree gives.
void ExpectSameAsTree(const std::string& reply) {
    // Both readers take the same bytes and key. The reply is streamed into the failure message, so
    // a mismatch shows the input that caused it.
    NodeListReply walked;
    const bool readable = ReadNodeListReply(reply, FieldKey(), &walked);
    NodeListReply tree;
    const bool treeReadable = detail::ReadNodeListAsTree(reply, FieldKey(), &tree);
    EXPECT_EQ(Describe(readable, walked), Describe(treeReadable, tree)) << reply;
}

std::string Element(int i) {
    return R"({"id":)" + std::to_string(1000 + i) +
           R"(,"area_id":"4403","server_name":"深圳\u0030)" + std::to_string(i) +
           R"(","online":"12","server_ip":")" + Scrambled("10.0.0." + std::to_string(i)) +
           R"(","ping_ip":")" + Scrambled("node" + std::to_string(i) + ".example") +
           R"(","server_memo":"a\"b\\c\/d\te","is_run":1,"level":-2,"max_online":null,)"
           R"("device_type":")" +
           Scrambled("PC") + R"(","vp":")" + Scrambled("pass") + R"(","vn":")" + Scrambled("user") +
           R"(","server_type":"1","support":")" + Scrambled("1,2,3") +
           R"(","l2tp_key":null,)"
           R"("server_user":"1/3","is_recommend":"1","extra":"x"})";
}

// Wraps a servers list in a frame with code 200. around is spliced in before data, so it must be
// empty or end in a comma. count is a text while pages and current_page are numbers.
std::string Reply(const std::string& servers, const std::string& around = "") {
    return R"({"code":200,"msg":"ok",)" + around + R"("data":{"count":"3","pages":1,"servers":)" +
           servers + R"(,"current_page":1}})";
}

TEST(NodeListReply, RepliesGiveWhatTheTreeGives) {
    // The newline and indent between the elements make the walk cross blanks inside the list.
    const std::string two = "[" + Element(1) + ",\n  " + Element(2) + "]";
    // A case passes when both readers describe it alike, refusals included; no case states its own
    // outcome.
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"two elements", Reply(two)},
        {"no elements", Reply("[ ]")},
        {"empty elements", Reply("[{},{}]")},
        {"blanks everywhere",
         " {\n\"code\" : 200 ,\"data\" :\t{ \"servers\" : [ { \"id\" : \"7\" } ] } }  "},
        {"error code with message",
         R"({"code":"500","msg":"维护中","data":{"servers":[{"id":"1"}]}})"},
        {"code missing", R"({"data":{"servers":[{"id":"1"}]}})"},
        {"code that is an array", R"({"code":[200],"data":{"servers":[{"id":"1"}]}})"},
        {"message that is an object", R"({"code":200,"msg":{"a":1},"data":{"servers":[]}})"},
        {"counts of every kind", R"({"code":200,"data":{"count":[1],"pages":"2","page_size":{},)"
                                 R"("current_page":3.5,"servers":[]}})"},
        {"data after other members", Reply(two, R"("extra":{"data":[1,{"servers":2}]},)")},
        {"trailing bytes after the root", Reply(two) + " trailing"},
        {"a zero byte after the root", Reply(two) + std::string("\0}", 2)},
        {"a byte order mark", "\xEF\xBB\xBF" + Reply(two)},
        {"escapes in texts",
         Reply(R"([{"server_name":"\u6df1\u5733\n\t\"\\","server_memo":"\u0000x"}])")},
        {"bytes beyond ASCII", Reply("[{\"server_name\":\"\xE6\xB7\xB1\xFF\",\"vp\":\"\xE6\"}]")},
        {"bad scrambled value", Reply(R"([{"vp":"zz","vn":"0","support":""}])")},
        {"numbers at the edges", Reply(R"([{"id":0,"online":-999999999,"level":999999999}])")},
        {"numbers at the edges of an int",
         Reply(R"([{"id":-2147483648,"online":2147483647,"level":-0,"is_run":-2147483649}])")},
        {"numbers where texts are scrambled",
         Reply(R"([{"vp":12,"vn":-3,"server_ip":7,"ping_ip":1.5,"server_user":123}])")},
        {"unknown keys repeated", Reply(R"([{"x":1,"x":"2","id":"3"}])")},
        {"a repeated record key", Reply(R"([{"id":"1","vp":"zz","id":null,"vp":"31"}])")},
        {"a repeated servers", R"({"code":200,"data":{"servers":[{"id":"1"}],"servers":[]}})"},
        {"servers repeated, the last a list",
         R"({"code":200,"data":{"servers":[{"id":"1"}],"servers":[{"id":"2"}]}})"},
        {"a repeated data", R"({"code":200,"data":{"servers":[{"id":"1"}]},"data":null})"},
        {"data repeated, the last without a list",
         R"({"code":200,"data":{"servers":[{"id":"1"}]},"data":{"count":"1"}})"},
        {"a comment", Reply(R"([{"id":"1"} /* c */])")},
        {"a comment before the list", "// c\n" + Reply(R"([{"id":"1"}])")},
        {"comments everywhere",
         "/**/{/**/\"code\"/**/:/**/200,\"data\"://\n{\"servers\":"
         "[/**/{\"id\"://\n\"1\"/**/}/**/]}}"},
        {"a comment passing over a token", Reply(R"([{"id":"1" /* c */ "x" "vp":"31"}])")},
        {"a comment where none is taken", Reply(R"([{"id" /* c */ :"1"}])")},
        {"a fraction", Reply(R"([{"id":1.0,"online":12.5,"level":-0.0}])")},
        {"an exponent", Reply(R"([{"online":1e2,"id":2E+1}])")},
        {"large numbers", Reply(R"([{"online":2147483648,"id":18446744073709551616}])")},
        {"a number past a double", Reply(R"([{"online":1e999}])")},
        {"a leading zero", Reply(R"([{"online":012,"id":-}])")},
        {"booleans", Reply(R"([{"online":true,"id":false}])")},
        {"nested values", Reply(R"([{"id":{"a":1},"server_name":[1,[2]],"x":{"y":[]}}])")},
        {"an element that is no object", Reply(R"([{"id":"1"},2])")},
        {"an element that is an array", Reply(R"([[],{"id":"1"}])")},
        {"trailing commas", Reply(R"([{"id":"1",},])")},
        {"an escaped name", Reply(R"([{"i\u0064":"1","\u0069d":"2"}])")},
        {"a bad escape", Reply(R"([{"id":"\x"}])")},
        {"a bad escape beside the list", Reply("[]", R"("x":"\q",)")},
        {"a control byte in a text", Reply("[{\"id\":\"a\x01\"}]")},
        {"a zero byte in a text", Reply(std::string("[{\"id\":\"a\0b\"}]", 15))},
        {"servers that are no array", R"({"code":200,"data":{"servers":{"a":[1]}}})"},
        {"servers that are a text", R"({"code":200,"data":{"servers":"x"}})"},
        {"no servers", R"({"code":200,"data":{"count":"0"}})"},
        {"data that is no object", R"({"code":200,"data":[{"servers":[]}]})"},
        {"a root that is no object", R"([{"code":200}])"},
        {"not JSON", "<html>"},
        {"an unterminated list", R"({"code":200,"data":{"servers":[{"id":"1"})"},
        {"broken after the list", Reply(two) + "}"},
        {"broken before the end of the root", Reply(two).substr(0, Reply(two).size() - 1)},
        {"nested past the reader's limit beside the list",
         Reply(two, R"("x":)" + std::string(1000, '[') + std::string(1000, ']') + ",")},
        {"nested up to the reader's limit beside the list",
         Reply(two, R"("x":)" + std::string(999, '[') + std::string(999, ']') + ",")},
    };
    for (const auto& c : cases) {
        // The trace adds the case name to failures, and EXPECT keeps the loop going, so every
        // mismatching case is reported in one run.
        SCOPED_TRACE(c.what);
        ExpectSameAsTree(c.reply);
    }
}

// Single-byte changes to a reply, among them the bytes of comments, escapes and numbers: every
// one gives what the tree gives.
TEST(NodeListReply, ChangedRepliesGiveWhatTheTreeGives) {
    // The extra member puts a fraction and a nested null ahead of data, so changes can land in
    // numbers and nested values as well as in the records.
    const std::string base =
        Reply("[" + Element(1) + "," + Element(2) + "]", R"("x":[1.5,{"y":null}],)");
    // sizeof kBytes - 1 leaves out the literal's terminating zero, so only the listed bytes are
    // drawn.
    const char kBytes[] = "{}[]\",:\\/* nu01-.e\x01\xE6";
    // A fixed seed makes every run try the same replies, so a failing round number reproduces.
    std::mt19937 random(20261214);
    int readable = 0;
    for (int round = 0; round < 4000; ++round) {
        // Each round starts again from base and erases at most three bytes, so reply is never
        // empty and the modulo below never divides by zero.
        std::string reply = base;
        // round % 3 gives one to three changes: round 0 makes one and round 5 makes three.
        for (int change = 0; change < 1 + round % 3; ++change) {
            const size_t at = random() % reply.size();
            // Each change erases the chosen byte, inserts a byte before it, or overwrites it, with
            // each kind equally likely.
            switch (random() % 3) {
                case 0:
                    reply.erase(at, 1);
                    break;
                case 1:
                    reply.insert(at, 1, kBytes[random() % (sizeof kBytes - 1)]);
                    break;
                default:
                    reply[at] = kBytes[random() % (sizeof kBytes - 1)];
                    break;
            }
        }
        SCOPED_TRACE(round);
        ExpectSameAsTree(reply);
        NodeListReply read;
        // The bool adds as 0 or 1, so this counts the replies the walk can read; the check below
        // needs many of them.
        readable += ReadNodeListReply(reply, FieldKey(), &read);
        // Stopping at the first failing round keeps one broken reader from reporting thousands of
        // rounds.
        if (HasFailure())
            break;
    }
    // The changes must leave many replies readable, or this compares little.
    EXPECT_GT(readable, 400);
}

// The reply with a comma before the root's closing brace.
std::string TrailingComma(std::string reply) {
    // rfind finds the root's closing brace only when nothing after it holds a }. A reply with no }
    // would make rfind give npos and insert throw std::out_of_range.
    return reply.insert(reply.rfind('}'), ",");
}

// The frame the reader parses holds the members it reads and nothing else, whatever lies beside
// the list: megabytes of it build no tree.
TEST(NodeListReply, FrameHoldsOnlyWhatIsRead) {
    // One array of 100001 zeros, about 200 kilobytes, and 20000 distinct members m0 to m19999.
    // Each member ends in a comma so it can come before another member.
    std::string zeros = "[0";
    for (int i = 0; i < 100000; ++i)
        zeros += ",0";
    zeros += "]";
    std::string members;
    for (int i = 0; i < 20000; ++i)
        members += "\"m" + std::to_string(i) + "\":0,";
    const std::string list = "[" + Element(1) + "]";
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"an array beside the root's members", Reply(list, R"("extra":)" + zeros + ",")},
        {"an array inside data",
         R"({"code":200,"data":{"count":"3","other":)" + zeros + R"(,"servers":)" + list + "}}"},
        {"many members beside the list", Reply(list, members)},
        {"many members inside data",
         R"({"code":200,"data":{"count":"3",)" + members + R"("servers":)" + list + "}}"},
        {"a comment and a trailing comma",
         "/* c */" + TrailingComma(Reply(list, R"("extra":)" + zeros + ",")) + "// c"},
        {"a repeated member", Reply(list, R"("extra":)" + zeros + R"(,"extra":)" + zeros + ",")},
        {"deep arrays",
         Reply(list, R"("extra":[)" + std::string(900, '[') + std::string(900, ']') + "," +
                         std::string(900, '[') + std::string(900, ']') + "],")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListReply read;
        // ASSERT returns from the test, so a refused case also skips every case after it.
        ASSERT_TRUE(ReadNodeListReply(c.reply, FieldKey(), &read));
        // The root keeps only code, msg and data; extra and the m-members the reader passes over
        // must leave nothing behind.
        for (const std::string& name : read.frame.root.getMemberNames())
            EXPECT_TRUE(name == "code" || name == "msg" || name == "data") << name;
        // data keeps only the counts and servers; other and the m-members must be gone.
        for (const std::string& name : read.frame.Data().getMemberNames()) {
            EXPECT_TRUE(name == "count" || name == "pages" || name == "current_page" ||
                        name == "servers")
                << name;
        }
        // The records go to nodes, so servers is kept as an empty array, while count keeps its
        // text 3.
        EXPECT_EQ(read.frame.Data()["servers"], Json::Value(Json::arrayValue));
        EXPECT_EQ(read.frame.Data()["count"], "3");
        ASSERT_EQ(read.nodes.size(), 1u);
        // The tree reader must still agree on these large replies.
        ExpectSameAsTree(c.reply);
    }
}

// What the reader reserves follows what the reply holds: a megabyte of braces inside one
// server name makes one record, not a record per brace.
TEST(NodeListReply, BracesInsideTextsMakeNoRecords) {
    // 1 << 20 gives 1048576 braces, all inside one text, so counting { bytes in the raw reply
    // would give far more than the one record.
    const std::string braces(1 << 20, '{');
    const std::string reply = Reply(R"([{"id":"1","server_name":")" + braces + R"("}])");
    NodeListReply read;
    ASSERT_TRUE(ReadNodeListReply(reply, FieldKey(), &read));
    ASSERT_EQ(read.nodes.size(), 1u);
    // The braces are ASCII, so the name's wide length equals their byte count.
    EXPECT_EQ(read.nodes[0].server_name.GetLength(), static_cast<int>(braces.size()));
    // A capacity of at most 16 rules out a slot reserved per brace.
    EXPECT_LE(read.nodes.capacity(), 16u);
    EXPECT_LE(read.hosts.capacity(), 16u);
}

// A list longer than a reply may hold is refused whole, whatever form the reply has; one of
// just the bound is read. Past the bound no record is made.
TEST(NodeListReply, ListsPastTheBoundAreRefused) {
    // list(count) gives count empty objects joined by commas; list(0) gives [].
    const auto list = [](size_t count) {
        std::string servers = "[";
        for (size_t i = 0; i < count; ++i)
            servers += i ? ",{}" : "{}";
        return servers + "]";
    };
    // The bound must hold in a plain frame and in one with another root member and a comment
    // before data. Each literal is copied into around.
    for (const std::string around : {"", R"("x":1,/* */)"}) {
        SCOPED_TRACE(around);
        NodeListReply at;
        // A list of exactly kMaxNodeListNodes elements is read whole and not flagged.
        ASSERT_TRUE(ReadNodeListReply(Reply(list(kMaxNodeListNodes), around), FieldKey(), &at));
        EXPECT_EQ(at.nodes.size(), kMaxNodeListNodes);
        EXPECT_FALSE(at.tooManyNodes);

        NodeListReply past;
        // One more element refuses the reply, sets tooManyNodes and leaves nodes empty.
        EXPECT_FALSE(
            ReadNodeListReply(Reply(list(kMaxNodeListNodes + 1), around), FieldKey(), &past));
        EXPECT_TRUE(past.tooManyNodes);
        EXPECT_TRUE(past.nodes.empty());
    }
    // A later list replaces one past the bound, as in the tree.
    const std::string replaced =
        R"({"code":200,"data":{"servers":)" + list(kMaxNodeListNodes + 1) + R"(,"servers":[{}]}})";
    ExpectSameAsTree(replaced);
    NodeListReply read;
    EXPECT_TRUE(ReadNodeListReply(replaced, FieldKey(), &read));
    EXPECT_EQ(read.nodes.size(), 1u);
}

}  // namespace
