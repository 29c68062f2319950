// A node-list reply read straight into records against the same reply read as a tree: the
// same frame and the same records, or the tree when the reply is not in the plain form.
#include "service/node_list_reply.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "platform/text.h"

namespace {

using detail::PlainNodeList;

std::string Scrambled(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// Every field of a record and its address texts, as one text to compare and show.
std::string Describe(const ProxyNode& n, const ProxyNodeHosts& h) {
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

std::string Describe(bool readable, const NodeListReply& r) {
    if (!readable)
        return "unreadable";
    std::ostringstream out;
    out << "code=" << r.frame.code << " msg=" << r.frame.hasMsg << ':'
        << plat::WideToUtf8(r.frame.msg) << " data=" << r.frame.Data().toStyledString();
    for (size_t i = 0; i < r.nodes.size(); ++i)
        out << "\n" << Describe(r.nodes[i], r.hosts[i]);
    return out.str();
}

// The plain way's result (when it takes the reply) against the tree's; whether it took it.
bool SameAsTree(const std::string& reply) {
    NodeListReply plain;
    const PlainNodeList way = detail::ReadPlainNodeList(reply, FieldKey(), &plain);
    NodeListReply tree;
    const bool treeReadable = detail::ReadNodeListAsTree(reply, FieldKey(), &tree);
    const std::string expected = Describe(treeReadable, tree);
    if (way != PlainNodeList::kNotPlain) {
        // The tree's data holds the elements; the plain frame an emptied list.
        if (treeReadable && tree.frame.Data().isObject() && tree.frame.Data().isMember("servers"))
            tree.frame.root["data"]["servers"] = Json::Value(Json::arrayValue);
        EXPECT_EQ(Describe(way == PlainNodeList::kRead, plain), Describe(treeReadable, tree))
            << reply;
    }
    NodeListReply both;
    const bool readable = ReadNodeListReply(reply, FieldKey(), &both);
    EXPECT_EQ(readable, treeReadable) << reply;
    if (readable && way == PlainNodeList::kNotPlain) {
        EXPECT_EQ(Describe(readable, both), expected) << reply;
    }
    return way != PlainNodeList::kNotPlain;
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

std::string Reply(const std::string& servers, const std::string& around = "") {
    return R"({"code":200,"msg":"ok",)" + around + R"("data":{"count":"3","pages":1,"servers":)" +
           servers + R"(,"current_page":1}})";
}

TEST(NodeListReply, PlainRepliesGiveWhatTheTreeGives) {
    const std::string two = "[" + Element(1) + ",\n  " + Element(2) + "]";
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
        {"data after other members", Reply(two, R"("extra":{"data":[1,{"servers":2}]},)")},
        {"trailing bytes after the root", Reply(two) + " trailing"},
        {"escapes in texts",
         Reply(R"([{"server_name":"\u6df1\u5733\n\t\"\\","server_memo":"\u0000x"}])")},
        {"bytes beyond ASCII", Reply("[{\"server_name\":\"\xE6\xB7\xB1\xFF\",\"vp\":\"\xE6\"}]")},
        {"bad scrambled value", Reply(R"([{"vp":"zz","vn":"0","support":""}])")},
        {"numbers at the edges", Reply(R"([{"id":0,"online":-999999999,"level":999999999}])")},
        {"unknown keys repeated", Reply(R"([{"x":1,"x":"2","id":"3"}])")},
        {"broken after the list", Reply(two) + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameAsTree(c.reply));
    }
}

TEST(NodeListReply, OtherRepliesAreReadAsATree) {
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {
        {"a repeated record key", Reply(R"([{"id":"1","id":null}])")},
        {"a repeated servers", R"({"code":200,"data":{"servers":[{"id":"1"}],"servers":[]}})"},
        {"a repeated data", R"({"code":200,"data":{"servers":[{"id":"1"}]},"data":null})"},
        {"a comment", Reply(R"([{"id":"1"} /* c */])")},
        {"a comment before the list", "// c\n" + Reply(R"([{"id":"1"}])")},
        {"a fraction", Reply(R"([{"id":1.0}])")},
        {"an exponent", Reply(R"([{"online":1e2}])")},
        {"a large number", Reply(R"([{"online":2147483648}])")},
        {"a leading zero", Reply(R"([{"online":012}])")},
        {"a boolean", Reply(R"([{"online":true}])")},
        {"a nested value", Reply(R"([{"id":{"a":1}}])")},
        {"an element that is no object", Reply(R"([{"id":"1"},2])")},
        {"a trailing comma", Reply(R"([{"id":"1"},])")},
        {"an escaped name", Reply(R"([{"i\u0064":"1"}])")},
        {"a bad escape", Reply(R"([{"id":"\x"}])")},
        {"a control byte in a text", Reply("[{\"id\":\"a\x01\"}]")},
        {"servers that are no array", R"({"code":200,"data":{"servers":{}}})"},
        {"no servers", R"({"code":200,"data":{"count":"0"}})"},
        {"data that is no object", R"({"code":200,"data":[]})"},
        {"not JSON", "<html>"},
        {"an unterminated list", R"({"code":200,"data":{"servers":[{"id":"1"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SameAsTree(c.reply));
    }
}

// Single-byte changes to a reply: wherever the plain way still takes one, it gives what the
// tree gives.
TEST(NodeListReply, ChangedRepliesGiveWhatTheTreeGives) {
    const std::string base = Reply("[" + Element(1) + "," + Element(2) + "]");
    const char kBytes[] = "{}[]\",:\\/ nu01-.e\x01\xE6";
    std::mt19937 random(20261214);
    int plain = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string reply = base;
        for (int change = 0; change < 1 + round % 3; ++change) {
            const size_t at = random() % reply.size();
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
        plain += SameAsTree(reply);
        if (HasFailure())
            break;
    }
    // The changes must leave many replies to the plain way, or this compares nothing.
    EXPECT_GT(plain, 300);
}

// Members that nothing reads are left out of the frame when they are plain JSON, so that a
// reply carrying megabytes beside its list builds no tree of them; any other value stays for
// the tree reader to judge, so a reply it refuses is still refused.
TEST(NodeListReply, MembersNothingReadsAreLeftOutOfTheFrame) {
    std::string zeros = "[0";
    for (int i = 0; i < 100000; ++i)
        zeros += ",0";
    zeros += "]";
    const std::string plainText = R"({"a":[true,false,null,-1.5e-3,0,"x\"\\\/\u00e6"],"b":{},)"
                                  R"("c":")" +
                                  std::string(300, 'c') + R"("})";
    const std::string list = "[" + Element(1) + "]";
    const struct {
        const char* what;
        std::string reply;
        const char* path;  // the member, "data/" first when inside "data"
        bool leftOut;
    } cases[] = {
        {"an array beside the root's members", Reply(list, R"("extra":)" + zeros + ","), "extra",
         true},
        {"an array inside data",
         R"({"code":200,"data":{"count":"3","other":)" + zeros + R"(,"servers":)" + list + "}}",
         "data/other", true},
        {"every kind of plain value", Reply(list, R"("extra":)" + plainText + ","), "extra", true},
        {"a small value", Reply(list, R"("extra":[1,2],)"), "extra", false},
        {"a word that is none", Reply(list, R"("extra":[tru,)" + zeros.substr(1) + ","), "extra",
         false},
        {"a number beyond the plain form",
         Reply(list, R"("extra":[1e999,)" + zeros.substr(1) + ","), "extra", false},
        {"a control byte in a text", Reply(list, "\"extra\":[\"\x01\"," + zeros.substr(1) + ","),
         "extra", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NodeListReply tree;
        const bool treeReadable = detail::ReadNodeListAsTree(c.reply, FieldKey(), &tree);
        NodeListReply read;
        ASSERT_EQ(ReadNodeListReply(c.reply, FieldKey(), &read), treeReadable);
        if (!treeReadable)
            continue;
        const std::string path = c.path;
        const bool inData = path.rfind("data/", 0) == 0;
        const Json::Value& parent = inData ? read.frame.Data() : read.frame.root;
        const std::string key = inData ? path.substr(5) : path;
        ASSERT_TRUE(parent.isMember(key));
        EXPECT_EQ(parent[key].isNull(), c.leftOut);
        EXPECT_EQ(read.frame.code, 200);
        EXPECT_EQ(read.frame.Data()["count"], "3");
        ASSERT_EQ(read.nodes.size(), 1u);
        EXPECT_EQ(Describe(read.nodes[0], read.hosts[0]), Describe(tree.nodes[0], tree.hosts[0]));
    }
}

// What the reader reserves follows what the reply holds: a megabyte of braces inside one
// server name makes one record, not a record per brace.
TEST(NodeListReply, BracesInsideTextsMakeNoRecords) {
    const std::string braces(1 << 20, '{');
    const std::string reply = Reply(R"([{"id":"1","server_name":")" + braces + R"("}])");
    NodeListReply read;
    ASSERT_TRUE(ReadNodeListReply(reply, FieldKey(), &read));
    ASSERT_EQ(read.nodes.size(), 1u);
    EXPECT_EQ(read.nodes[0].server_name.GetLength(), static_cast<int>(braces.size()));
    EXPECT_LE(read.nodes.capacity(), 16u);
    EXPECT_LE(read.hosts.capacity(), 16u);
}

// A list longer than a reply may hold is refused whole, both ways, once the first element past
// the bound is seen; one of just the bound is read.
TEST(NodeListReply, ListsPastTheBoundAreRefused) {
    const auto list = [](size_t count) {
        std::string servers = "[";
        for (size_t i = 0; i < count; ++i)
            servers += i ? ",{}" : "{}";
        return servers + "]";
    };
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "tree");
        // A comment keeps the reply out of the plain form.
        const std::string around = plain ? "" : R"("x":1,/* */)";
        NodeListReply at;
        ASSERT_TRUE(ReadNodeListReply(Reply(list(kMaxNodeListNodes), around), FieldKey(), &at));
        EXPECT_EQ(at.nodes.size(), kMaxNodeListNodes);
        EXPECT_FALSE(at.tooManyNodes);

        NodeListReply past;
        EXPECT_FALSE(
            ReadNodeListReply(Reply(list(kMaxNodeListNodes + 1), around), FieldKey(), &past));
        EXPECT_TRUE(past.tooManyNodes);
    }
    NodeListReply plain;
    EXPECT_EQ(detail::ReadPlainNodeList(Reply(list(kMaxNodeListNodes * 50)), FieldKey(), &plain),
              PlainNodeList::kTooMany);
    EXPECT_LE(plain.nodes.size(), kMaxNodeListNodes);
}

}  // namespace
