// Filling a node record from one element of the node-list reply.
#include "service/proxy_node.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "platform/text.h"
#include "service/json_reply.h"

namespace {

// Scrambles text with FieldKey() in the hex form FillProxyNode undoes.
std::string S(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// Reads one element with ReadJsonReply. A failed read is recorded together with its text, and the
// value is returned whatever the read left in it.
Json::Value Element(const std::string& json) {
    Json::Value value;
    EXPECT_TRUE(ReadJsonReply(std::string_view(json), &value)) << json;
    return value;
}

// A full element. seq is kept, node.server_ip stays empty while the hosts carry the unscrambled
// addresses, and the copies equal vp and vn. server_user 1/3 sets mode slots 0 and 2: as the cases
// below bear out, digit d sets slot d - 1.
TEST(ProxyNodeFill, EveryFieldFromAFullElement) {
    const std::string json = R"({"id":101,"area_id":"4403","server_name":"\u6df1\u5733 01",
        "online":"12","server_ip":")" +
                             S("node.example") + R"(","ping_ip":")" + S("127.0.0.9") +
                             R"(","server_memo":"memo","is_run":1,"level":"2",
        "max_online":200,"device_type":")" +
                             S("PC") + R"(","vp":")" + S("pass") + R"(","vn":")" + S("user") +
                             R"(","server_type":1,"support":")" + S("1,2,3") + R"(","l2tp_key":")" +
                             S("psk") + R"(","server_user":"1/3","is_recommend":"1"})";
    ProxyNode node;
    node.seq = 4;
    const ProxyNodeHosts hosts = FillProxyNode(Element(json), node);
    EXPECT_EQ(node.seq, 4);
    EXPECT_EQ(node.id, L"101");
    EXPECT_EQ(node.area_id, L"4403");
    EXPECT_EQ(node.server_name, L"深圳 01");
    EXPECT_EQ(node.online, 12);
    EXPECT_TRUE(hosts.hasServerIp);
    EXPECT_EQ(hosts.serverHost, "node.example");
    EXPECT_TRUE(hosts.hasPingIp);
    EXPECT_EQ(hosts.pingHost, "127.0.0.9");
    EXPECT_TRUE(node.server_ip.empty());  // the parser resolves the addresses
    EXPECT_EQ(node.server_memo, L"memo");
    EXPECT_EQ(node.is_run, 1);
    EXPECT_EQ(node.level, 2);
    EXPECT_EQ(node.max_online, 200);
    EXPECT_EQ(node.device_type, L"PC");
    EXPECT_EQ(node.vp, L"pass");
    EXPECT_EQ(node.vp_copy, L"pass");
    EXPECT_EQ(node.vn, L"user");
    EXPECT_EQ(node.vn_copy, L"user");
    EXPECT_EQ(node.server_type, L"1");
    EXPECT_EQ(node.support, L"1,2,3");
    EXPECT_EQ(node.l2tp_key, L"psk");
    EXPECT_EQ(node.server_user, L"1/3");
    EXPECT_EQ(node.mode_supported[0], 1);
    EXPECT_EQ(node.mode_supported[1], 0);
    EXPECT_EQ(node.mode_supported[2], 1);
    EXPECT_EQ(node.is_recommend, L"1");
    EXPECT_TRUE(node.loss.IsEmpty());
    EXPECT_TRUE(node.latency_text.IsEmpty());
}

// One edge case: a JSON element and a check of the filled record and hosts. The lambdas capture
// nothing, so they convert to the function pointer.
struct FillCase {
    const char* name;
    std::string json;
    void (*check)(const ProxyNode&, const ProxyNodeHosts&);
};

TEST(ProxyNodeFill, EdgeCases) {
    // Each case fills a fresh record, so its checks against defaults hold.
    const FillCase cases[] = {
        {"no server_user: no mode", R"({"id":"5"})",
         [](const ProxyNode& n, const ProxyNodeHosts& h) {
             EXPECT_EQ(n.id, L"5");
             EXPECT_EQ(n.mode_supported[0] + n.mode_supported[1] + n.mode_supported[2], 0);
             EXPECT_FALSE(h.hasServerIp);
             EXPECT_FALSE(h.hasPingIp);
         }},
        {"server_user without the digits", R"({"server_user":"0/4/9"})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             EXPECT_EQ(n.mode_supported[0] + n.mode_supported[1] + n.mode_supported[2], 0);
         }},
        {"server_user as a number", R"({"server_user":23})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             // A number is read by its digits too: 23 sets slots 1 and 2.
             EXPECT_EQ(n.mode_supported[0], 0);
             EXPECT_EQ(n.mode_supported[1], 1);
             EXPECT_EQ(n.mode_supported[2], 1);
         }},
        {"scrambled values that are not hexadecimal",
         R"({"vp":"ABC","vn":"zz","support":"12G4","server_ip":"XYZ1"})",
         [](const ProxyNode& n, const ProxyNodeHosts& h) {
             // Text that is not hex unscrambles to empty, yet a server_ip that is present still
             // sets hasServerIp with an empty host.
             EXPECT_EQ(n.vp, L"");
             EXPECT_EQ(n.vp_copy, L"");
             EXPECT_EQ(n.vn, L"");
             EXPECT_EQ(n.support, L"");
             EXPECT_TRUE(h.hasServerIp);
             EXPECT_EQ(h.serverHost, "");
         }},
        {"integers from the start of their text",
         R"({"online":"12ab","level":"ab","is_run":" -3"})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             // Digits are read from the start of the text: "12ab" gives 12, "ab" gives 0, and "
             // -3" gives -3 after the blank.
             EXPECT_EQ(n.online, 12);
             EXPECT_EQ(n.level, 0);
             EXPECT_EQ(n.is_run, -3);
         }},
        {"null keeps the default", R"({"id":null,"online":null,"server_ip":null,"vp":null})",
         [](const ProxyNode& n, const ProxyNodeHosts& h) {
             // null reads as if the key were absent.
             EXPECT_EQ(n.id, L"");
             EXPECT_EQ(n.online, 0);
             EXPECT_FALSE(h.hasServerIp);
             EXPECT_EQ(n.vp_copy, L"");
         }},
        {"other JSON types give empty values", R"({"id":true,"online":[1],"server_name":{}})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             EXPECT_EQ(n.id, L"");
             EXPECT_EQ(n.online, 0);
             EXPECT_EQ(n.server_name, L"");
         }},
        {"keys the record lacks, between and around its own, are passed over",
         R"({"a":"1","id":"7","idx":"8","l":"0","level":"2","levels":"9","server":"x",
            "server_type":"3","server_types":"4","zz":"5","is_recommend":"1","":"6"})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             // Keys that share a prefix with a record key, such as idx, levels or server_types,
             // fill nothing; neither does the empty key.
             EXPECT_EQ(n.id, L"7");
             EXPECT_EQ(n.level, 2);
             EXPECT_EQ(n.server_type, L"3");
             EXPECT_EQ(n.is_recommend, L"1");
             EXPECT_EQ(n.server_name, L"");
         }},
        {"names of a key's length that differ from it in one byte are passed over",
         R"({"ix":"7","vq":"31","Level":"2","server_namf":"x","server_Memo":"y",
            "is_recommenD":"1","area_ie":"4","ping_iq":"31"})",
         [](const ProxyNode& n, const ProxyNodeHosts& h) {
             // One differing byte, including a change of case, is enough for a key to be passed
             // over.
             EXPECT_EQ(n.id, L"");
             EXPECT_EQ(n.vp, L"");
             EXPECT_EQ(n.level, 0);
             EXPECT_EQ(n.server_name, L"");
             EXPECT_EQ(n.server_memo, L"");
             EXPECT_EQ(n.is_recommend, L"");
             EXPECT_EQ(n.area_id, L"");
             EXPECT_FALSE(h.hasPingIp);
         }},
        {"huge numbers are clamped", R"({"online":"99999999999","max_online":1e20})",
         [](const ProxyNode& n, const ProxyNodeHosts&) {
             // A text past int range clamps to 2147483647, but the number 1e20 gives 0.
             EXPECT_EQ(n.online, 2147483647);
             EXPECT_EQ(n.max_online, 0);
         }},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyNode node;
        const ProxyNodeHosts hosts = FillProxyNode(Element(c.json), node);
        c.check(node, hosts);
    }
}

// A numeric id becomes the same text as its quoted form.
TEST(ProxyNodeFill, IdAsNumberOrTextIsTheSame) {
    ProxyNode a;
    ProxyNode b;
    FillProxyNode(Element(R"({"id":5})"), a);
    FillProxyNode(Element(R"({"id":"5"})"), b);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.id, L"5");
}

TEST(ProxyNodeFill, LowerCaseHexAndNonAsciiTextsUnscramble) {
    // The text is converted to the kCpAcp code page before scrambling, and the hex is lowercased.
    // The fill must therefore accept lowercase hex and map the bytes back through the same code
    // page.
    std::string lower = S(plat::ToCodePage(plat::kCpAcp, L"密码x"));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ProxyNode node;
    FillProxyNode(Element(R"({"vp":")" + lower + "\"}"), node);
    EXPECT_EQ(node.vp, L"密码x");
}

}  // namespace
