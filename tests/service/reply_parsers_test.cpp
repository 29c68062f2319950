// The reply parsers on reply texts: the common frame over every parser, then each parser's
// own reading.
#include "service/reply_parsers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "service/text_time.h"

namespace {

using SOUI::SStringW;

// Encodes the text with FieldKey() through XorHexEncode, which is the form a verify-code reply
// carries in "data.code". The tests expect the parsers to turn it back into the plain text; for
// example, Scrambled("482913") must come out as L"482913".
std::string Scrambled(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// Every output of every parser, preset to marker values.
struct Outputs {
    // Each text output starts at its own marker, so a test can tell an output no parser touched
    // from one that a parser wrote, even when the parser wrote an empty text.
    SStringW msg = L"<msg>";
    SStringW code = L"<code>";
    SStringW userId = L"<uid>";
    SStringW userName = L"<name>";
    SStringW status = L"<status>";
    SStringW url = L"<url>";
    SStringW tradeNo = L"<trade>";
    SStringW amount = L"<amount>";
    SStringW ip = L"<ip>";
    // Each list starts with one default entry. When a test later finds a list empty, the parser
    // must have cleared it, even on replies it refused.
    std::vector<ProductInfo> products{ProductInfo{}};
    int count = -1;
    std::vector<OrderInfo> unpaid{OrderInfo{}};
    std::vector<OrderInfo> paid{OrderInfo{}};
    std::vector<OrderInfo> all{OrderInfo{}};
    std::vector<AreaInfo> provinces{AreaInfo{}};
    std::vector<AreaInfo> cities{AreaInfo{}};
    // The test expects 0 after unreadable replies and 500 after a refusal. CheckOnline therefore
    // writes this output whether or not it accepts the reply.
    int checkCode = -1;
    // The notice is built by a lambda that runs at once. Its title and id markers show whether
    // ParseNoticeReply took anything from a reply.
    NoticeInfo notice = [] {
        NoticeInfo n;
        n.title = L"<title>";
        n.id = -1;
        return n;
    }();
    std::vector<ProxyNode> nodes{ProxyNode{}};
};

// Holds what one parser returned and the message it left behind.
struct Result {
    bool ok;
    SStringW msg;
};

// Runs every parser on one reply; each starts from the marker message.
std::map<std::string, Result> RunAll(const std::string& reply, Outputs& o) {
    // Results are keyed by parser name, so tests look them up by name. Iterating the map gives
    // alphabetical order, not the order the parsers ran in.
    std::map<std::string, Result> results;
    // Only o.msg is reset before each parser, so one parser's message cannot pass into the next
    // result. Every other output is shared and accumulates across the run; for example, VerifyCode
    // and VerifyCodeUser both write o.code.
    const auto run = [&](const char* name, auto&& parse) {
        o.msg = L"<msg>";
        const bool ok = parse();
        results[name] = Result{ok, o.msg};
    };
    // All fifteen parsers read the same reply. OrderInfo and UserInfo can also write
    // g_strExpireTime, and ServerList can write the node globals, so tests check those globals
    // too.
    run("VerifyCode", [&] { return ParseVerifyCodeReply(reply, o.msg, o.code); });
    run("VerifyCodeUser",
        [&] { return ParseVerifyCodeUserReply(reply, o.msg, o.code, o.userId, o.userName); });
    run("Products", [&] { return ParseProductsReply(reply, o.msg, o.products); });
    run("OrderInfo", [&] { return ParseOrderInfoReply(reply, o.msg, o.status); });
    run("OrderList",
        [&] { return ParseOrderListReply(reply, o.msg, o.count, o.unpaid, o.paid, o.all); });
    run("Areas", [&] { return ParseAreasReply(reply, o.msg, o.provinces, o.cities); });
    run("PayOrder", [&] { return ParsePayOrderReply(reply, o.msg, o.url, o.tradeNo); });
    // UserInfo has no output argument; what it reads lands in g_strExpireTime.
    run("UserInfo", [&] { return ParseUserInfoReply(reply, o.msg); });
    run("Coupon", [&] { return ParseCouponReply(reply, o.msg, o.amount); });
    run("CheckOnline", [&] { return ParseCheckOnlineReply(reply, o.msg, o.checkCode); });
    run("BindPhone", [&] { return ParseBindPhoneReply(reply, o.msg); });
    run("Connect", [&] { return ParseConnectReply(reply, o.msg); });
    run("UserIp", [&] { return ParseUserIpReply(reply, o.msg, o.ip); });
    run("Notice", [&] { return ParseNoticeReply(reply, o.msg, o.notice); });
    run("ServerList", [&] { return ParseServerListReply(reply, o.msg, o.nodes); });
    return results;
}

// Keeps g_strExpireTime and the node paging globals of the process.
class ReplyParsers : public ::testing::Test {
protected:
    // Saves the process globals, then sets the expiry to a marker and the node count to -5, so a
    // test can see any parser write to them. The page globals are only saved and restored.
    void SetUp() override {
        m_expire = g_strExpireTime;
        g_strExpireTime = L"<expire>";
        m_count = g_nNodeCount;
        m_pages = g_nNodePages;
        m_current = g_nNodeCurrentPage;
        g_nNodeCount = -5;
    }
    // Puts the saved globals back so that parser writes made in one test cannot reach later tests.
    void TearDown() override {
        g_strExpireTime = m_expire;
        g_nNodeCount = m_count;
        g_nNodePages = m_pages;
        g_nNodeCurrentPage = m_current;
    }

private:
    SStringW m_expire;
    int m_count = 0;
    int m_pages = 0;
    int m_current = 0;
};

TEST_F(ReplyParsers, UnreadableRepliesChangeNothingButTheLists) {
    // Covers three kinds of input: texts that are not a JSON object; objects without a code; and
    // codes that are not whole numbers within int range, such as "200abc", 200.5, "99999999999"
    // and 1e300.
    const char* replies[] = {
        "",
        "not json",
        "{\"code\":200",
        "[{\"code\":200}]",
        "\"text\"",
        "200",
        "{}",
        "{\"msg\":\"m\",\"data\":{}}",
        "{\"code\":null,\"msg\":\"m\"}",
        "{\"code\":\"abc\",\"msg\":\"m\"}",
        "{\"code\":\"200abc\",\"msg\":\"m\"}",
        "{\"code\":true,\"msg\":\"m\"}",
        "{\"code\":{},\"msg\":\"m\"}",
        "{\"code\":[200],\"msg\":\"m\"}",
        "{\"code\":200.5,\"msg\":\"m\"}",
        "{\"code\":\"99999999999\",\"msg\":\"m\"}",
        "{\"code\":1e300,\"msg\":\"m\"}",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        Outputs o;
        for (const auto& [name, result] : RunAll(reply, o)) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(result.ok);
            // Several of these replies carry "msg":"m", yet the message must stay the marker. A
            // parser takes the message only once the code has been read.
            EXPECT_EQ(result.msg, L"<msg>");
        }
        EXPECT_EQ(o.code, L"<code>");
        EXPECT_EQ(o.userId, L"<uid>");
        EXPECT_EQ(o.status, L"<status>");
        EXPECT_EQ(o.url, L"<url>");
        EXPECT_EQ(o.amount, L"<amount>");
        EXPECT_EQ(o.ip, L"<ip>");
        EXPECT_EQ(o.count, -1);
        EXPECT_EQ(o.notice.title, L"<title>");
        EXPECT_EQ(g_strExpireTime, L"<expire>");
        // These lists started with one entry each, so the list parsers must empty their outputs
        // before deciding whether the reply is readable.
        EXPECT_TRUE(o.products.empty());
        EXPECT_TRUE(o.unpaid.empty() && o.paid.empty() && o.all.empty());
        EXPECT_TRUE(o.provinces.empty() && o.cities.empty());
        EXPECT_TRUE(o.nodes.empty());
        // The expected value is 0, not the preset -1: CheckOnline zeroes its code even when it
        // cannot read the reply.
        EXPECT_EQ(o.checkCode, 0);
    }
}

// Accepts the code as a number, as digit text with surrounding spaces and a plus sign, or as the
// whole-valued float 200.0. By contrast, 200.5 and "200abc" were refused above.
TEST_F(ReplyParsers, CodeAsNumberOrDigitText) {
    for (const char* reply :
         {"{\"code\":200}", "{\"code\":\"200\"}", "{\"code\":\" +200 \"}", "{\"code\":200.0}"}) {
        SCOPED_TRACE(reply);
        SStringW msg = L"<msg>";
        EXPECT_TRUE(ParseConnectReply(reply, msg));
        EXPECT_EQ(msg, L"<msg>");  // no "msg": the message is left
    }
    // A code other than 200 makes the parser return false, but it still reports the code (20001)
    // and the service message.
    SStringW msg;
    int code = 0;
    EXPECT_FALSE(ParseCheckOnlineReply("{\"code\":\"20001\",\"msg\":\"too many\"}", msg, code));
    EXPECT_EQ(code, 20001);
    EXPECT_EQ(msg, L"too many");
}

TEST_F(ReplyParsers, RefusalGivesFalseWithTheServiceMessageFromEveryParser) {
    // "失败" as the service writes it (escapes), and as raw UTF-8.
    for (const char* reply : {"{\"code\":500,\"msg\":\"\\u5931\\u8d25\",\"data\":{}}",
                              "{\"code\":500,\"msg\":\"\xE5\xA4\xB1\xE8\xB4\xA5\"}"}) {
        SCOPED_TRACE(reply);
        Outputs o;
        // Every parser refuses code 500 but copies the message. The escaped form and the raw UTF-8
        // form must decode to the same wide text.
        for (const auto& [name, result] : RunAll(reply, o)) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.msg, L"失败");
        }
        EXPECT_TRUE(o.products.empty() && o.all.empty() && o.provinces.empty());
        // The lists are emptied and checkCode takes 500. The expiry stays the marker because
        // "data" is not read on a refusal.
        EXPECT_EQ(o.checkCode, 500);
        EXPECT_EQ(g_strExpireTime, L"<expire>");
    }
}

TEST_F(ReplyParsers, SuccessWithoutData) {
    Outputs o;
    const auto results = RunAll("{\"code\":200,\"msg\":\"ok\"}", o);
    // With code 200 and no "data", only Products, OrderInfo and OrderList fail, since they need
    // "data". Every other parser accepts the reply.
    const std::map<std::string, bool> expected = {
        {"VerifyCode", true}, {"VerifyCodeUser", true}, {"Products", false},  {"OrderInfo", false},
        {"OrderList", false}, {"Areas", true},          {"PayOrder", true},   {"UserInfo", true},
        {"Coupon", true},     {"CheckOnline", true},    {"BindPhone", true},  {"Connect", true},
        {"UserIp", true},     {"Notice", true},         {"ServerList", true},
    };
    for (const auto& [name, ok] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(results.at(name).ok, ok);
        // The node-list parser writes the message only when it refuses.
        EXPECT_EQ(results.at(name).msg, name == "ServerList" ? L"<msg>" : L"ok");
    }
    // When "data" is absent, these outputs keep their markers or stay empty.
    EXPECT_EQ(o.code, L"<code>");
    EXPECT_EQ(o.url, L"<url>");
    EXPECT_EQ(o.notice.title, L"<title>");
    EXPECT_EQ(o.count, -1);
    EXPECT_TRUE(o.provinces.empty() && o.cities.empty() && o.nodes.empty());
}

TEST_F(ReplyParsers, WrongShapesAreFailedParses) {
    struct ShapeCase {
        const char* parser;
        std::string reply;
    };
    // Each case has a readable code, or code 400 for VerifyCode, but "data" or a part of it has
    // the wrong type, or a date does not parse. The named parser must fail without taking the
    // message.
    const ShapeCase cases[] = {
        {"VerifyCode", R"({"code":400,"msg":"m","data":"x"})"},
        {"VerifyCodeUser", R"({"code":200,"msg":"m","data":[1]})"},
        {"UserIp", R"({"code":200,"msg":"m","data":5})"},
        {"Products", R"({"code":200,"msg":"m","data":{"id":1}})"},
        {"Products", R"({"code":200,"msg":"m","data":[{"id":1},3]})"},
        {"Areas", R"({"code":200,"msg":"m","data":"areas"})"},
        {"Areas", R"({"code":200,"msg":"m","data":[null]})"},
        {"OrderInfo", R"({"code":200,"msg":"m","data":[]})"},
        {"OrderInfo", R"({"code":200,"msg":"m","data":{"order":"paid"}})"},
        {"OrderList", R"({"code":200,"msg":"m","data":{"order_list":{"id":1}}})"},
        {"OrderList", R"({"code":200,"msg":"m","data":{"order_list":[1,2]}})"},
        {"OrderList", R"({"code":200,"msg":"m","data":true})"},
        {"PayOrder", R"({"code":200,"msg":"m","data":"url"})"},
        {"UserInfo", R"({"code":200,"msg":"m","data":[{"expire_time":"x"}]})"},
        {"Coupon", R"({"code":200,"msg":"m","data":5})"},
        {"Notice", R"({"code":200,"msg":"m","data":["notice"]})"},
        {"Notice", R"({"code":200,"msg":"m","data":{"start_at":"tomorrow"}})"},
        {"Notice", R"({"code":200,"msg":"m","data":{"title":"t","end_at":17}})"},
        {"Notice", R"({"code":200,"msg":"m","data":{"end_at":true}})"},
        {"ServerList", R"({"code":200,"data":[{"id":1}]})"},
        {"ServerList", R"({"code":200,"data":{"count":"1","servers":{"id":1}}})"},
        {"ServerList", R"({"code":200,"data":{"count":"2","servers":[{"id":1},"x"]}})"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.reply);
        Outputs o;
        const auto results = RunAll(c.reply, o);
        // Only the parser named in the case is checked. The others get the same reply but their
        // results are not judged.
        EXPECT_FALSE(results.at(c.parser).ok);
        EXPECT_EQ(results.at(c.parser).msg, L"<msg>");
        EXPECT_EQ(o.notice.title, L"<title>");
        EXPECT_EQ(g_strExpireTime, L"<expire>");
        EXPECT_EQ(o.count, -1);
        // A failed node list leaves the nodes empty and g_nNodeCount at the -5 that SetUp gave it.
        if (std::string(c.parser) == "ServerList") {
            EXPECT_TRUE(o.nodes.empty());
            EXPECT_EQ(g_nNodeCount, -5);
        }
    }
}

TEST_F(ReplyParsers, VerifyCodeReadsDataWhateverTheCode) {
    SStringW msg;
    SStringW code = L"<code>";
    // VerifyCode decodes "data.code" even though the code is 400. It returns false, but both the
    // message and the decoded code are written.
    EXPECT_FALSE(ParseVerifyCodeReply(
        R"({"code":400,"msg":"busy","data":{"code":")" + Scrambled("482913") + "\"}}", msg, code));
    EXPECT_EQ(msg, L"busy");
    EXPECT_EQ(code, L"482913");

    // Once the code is 200, a missing, non-hexadecimal or odd-length "data.code" still counts as
    // success; the code output is set to empty.
    EXPECT_TRUE(ParseVerifyCodeReply(R"({"code":200,"data":{}})", msg, code));
    EXPECT_EQ(code, L"");  // "data" without "code"
    code = L"<code>";
    EXPECT_TRUE(ParseVerifyCodeReply(R"({"code":200,"data":{"code":"XYZ"}})", msg, code));
    EXPECT_EQ(code, L"");  // not hexadecimal
    code = L"<code>";
    EXPECT_TRUE(ParseVerifyCodeReply(R"({"code":200,"data":{"code":"ABC"}})", msg, code));
    EXPECT_EQ(code, L"");  // odd length

    SStringW userId = L"<uid>";
    SStringW userName = L"<name>";
    code = L"<code>";
    // A numeric userId comes out as the text "15". This reply has no "code" field, and
    // VerifyCodeUser leaves the code output as it was, unlike VerifyCode, which empties it.
    EXPECT_TRUE(ParseVerifyCodeUserReply(R"({"code":200,"data":{"userId":15,"username":"abc"}})",
                                         msg, code, userId, userName));
    EXPECT_EQ(userId, L"15");
    EXPECT_EQ(userName, L"abc");
    EXPECT_EQ(code, L"<code>");
    // The code "200" is accepted as text. This reply has no "username", so userName keeps the
    // "abc" from the previous call.
    EXPECT_TRUE(ParseVerifyCodeUserReply(
        R"({"code":"200","data":{"userId":"16","code":")" + Scrambled("7788") + "\"}}", msg, code,
        userId, userName));
    EXPECT_EQ(userId, L"16");
    EXPECT_EQ(userName, L"abc");
    EXPECT_EQ(code, L"7788");
}

TEST_F(ReplyParsers, ProductsWithTheirDisplayTexts) {
    // The six entries cover several rules. A description present in the reply is wrapped in
    // parentheses, even when empty ("" gives "()"), and an absent description gives "". A type
    // that is null or missing gives "0". Platforms 0 to 4 map to texts and 5 gives "". A missing
    // max_online counts as 1, and "2" is accepted as text.
    const std::string reply = R"({"code":200,"data":[
        {"id":1,"title":"\u6708\u5361","duration":1,"duration_type":"month","price":"30.00",
         "alipay_price":"29.00","wechat_price":"30.00","alipay_description":"\u7acb\u51cf",
         "wechat_description":"","type":2,"platform":4,"max_online":3},
        {"id":"2","platform":5},
        {"title":null,"platform":0,"max_online":"2","type":null},
        {"platform":1},{"platform":2},{"platform":3}]})";
    SStringW msg;
    std::vector<ProductInfo> products;
    ASSERT_TRUE(ParseProductsReply(reply, msg, products));
    ASSERT_EQ(products.size(), 6u);
    const ProductInfo& p = products[0];
    EXPECT_EQ(p.id, L"1");
    EXPECT_EQ(p.title, L"月卡");
    EXPECT_EQ(p.duration, L"1");
    EXPECT_EQ(p.duration_type, L"month");
    EXPECT_EQ(p.price, L"30.00");
    EXPECT_EQ(p.alipay_price, L"29.00");
    EXPECT_EQ(p.wechat_price, L"30.00");
    EXPECT_EQ(p.alipay_description, L"(立减)");
    EXPECT_EQ(p.wechat_description, L"()");
    EXPECT_EQ(p.type, L"2");
    EXPECT_EQ(p.platform, L"支持windows使用");
    EXPECT_EQ(p.max_online, L"支持3个终端在线");

    const ProductInfo& bare = products[1];
    EXPECT_EQ(bare.id, L"2");
    EXPECT_EQ(bare.title, L"");
    EXPECT_EQ(bare.alipay_description, L"");
    EXPECT_EQ(bare.type, L"0");
    EXPECT_EQ(bare.platform, L"");  // 5 is no platform
    EXPECT_EQ(bare.max_online, L"支持1个终端在线");

    EXPECT_EQ(products[2].type, L"0");
    EXPECT_EQ(products[2].platform, L"全平台通用");
    EXPECT_EQ(products[2].max_online, L"支持2个终端在线");
    EXPECT_EQ(products[3].platform, L"支持Android使用");
    EXPECT_EQ(products[4].platform, L"支持IOS使用");
    EXPECT_EQ(products[5].platform, L"支持MAC使用");

    // An empty array succeeds and clears the six products left by the previous call.
    EXPECT_TRUE(ParseProductsReply(R"({"code":200,"data":[]})", msg, products));
    EXPECT_TRUE(products.empty());
}

TEST_F(ReplyParsers, AreasSplitIntoProvincesAndCities) {
    // Entries with LevelType 1 become provinces; entries with LevelType 2, given as text or
    // number, become cities; the LevelType 3 entry is dropped. Reply order is kept, so the cities
    // come out as 4403, then the synthetic 全部线路 entry, then 广州.
    const std::string reply = R"({"code":200,"data":[
        {"ID":"44","ParentId":"0","NAME":"\u5e7f\u4e1c","LevelType":"1"},
        {"ID":"4403","ParentId":"44","NAME":"\u6df1\u5733","LevelType":2},
        {"ID":"1","ParentId":"0","NAME":"\u5168\u90e8\u7ebf\u8def","LevelType":"1"},
        {"ID":"9","ParentId":"4403","NAME":"x","LevelType":"3"},
        {"ID":"4401","ParentId":"44","NAME":"\u5e7f\u5dde","LevelType":"2"}]})";
    SStringW msg;
    std::vector<AreaInfo> provinces;
    std::vector<AreaInfo> cities;
    ASSERT_TRUE(ParseAreasReply(reply, msg, provinces, cities));
    ASSERT_EQ(provinces.size(), 2u);
    EXPECT_EQ(provinces[0].NAME, L"广东");
    EXPECT_EQ(provinces[1].NAME, L"全部线路");
    ASSERT_EQ(cities.size(), 3u);
    EXPECT_EQ(cities[0].ID, L"4403");
    EXPECT_EQ(cities[0].ParentId, L"44");
    EXPECT_EQ(cities[0].LevelType, L"2");
    // The synthetic city comes right after the cities before its province.
    EXPECT_EQ(cities[1].ID, L"0");
    EXPECT_EQ(cities[1].ParentId, L"0");
    EXPECT_EQ(cities[1].NAME, L"全部线路");
    EXPECT_EQ(cities[1].LevelType, L"2");
    EXPECT_EQ(cities[2].NAME, L"广州");
}

TEST_F(ReplyParsers, OrdersSplitByStatus) {
    // An id may be a number, text, or text with trailing letters: "13x" gives 13, and a missing id
    // gives 0. Status "0" and 2 go to unpaid and "1" goes to paid. Status "9" appears only in all.
    // The count is 4.
    const std::string reply = R"({"code":200,"msg":"ok","data":{"order_list":[
        {"id":"11","trade_no":"A","create_time":"2024-01-01 10:00:00","total_amount":"30.00",
         "status":"0"},
        {"id":12,"trade_no":"B","status":"1"},
        {"id":"13x","trade_no":"C","status":2},
        {"trade_no":"D","status":"9"}]}})";
    SStringW msg;
    int count = -1;
    std::vector<OrderInfo> unpaid, paid, all;
    ASSERT_TRUE(ParseOrderListReply(reply, msg, count, unpaid, paid, all));
    EXPECT_EQ(count, 4);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].id, 11);
    EXPECT_EQ(all[0].create_time, L"2024-01-01 10:00:00");
    EXPECT_EQ(all[0].total_amount, L"30.00");
    EXPECT_EQ(all[2].id, 13);
    EXPECT_EQ(all[3].id, 0);
    ASSERT_EQ(unpaid.size(), 2u);
    EXPECT_EQ(unpaid[0].trade_no, L"A");
    EXPECT_EQ(unpaid[1].trade_no, L"C");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].trade_no, L"B");

    count = -1;
    // A "data" object without "order_list" succeeds, but all three lists are emptied and count
    // keeps its -1.
    EXPECT_TRUE(ParseOrderListReply(R"({"code":200,"data":{}})", msg, count, unpaid, paid, all));
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(unpaid.empty() && paid.empty() && all.empty());
}

TEST_F(ReplyParsers, ExpiryStatusCouponPaymentAndAddress) {
    SStringW msg;
    SStringW status = L"<status>";
    // OrderInfo sets g_strExpireTime from "data.expire_time" and the status from "order.status".
    // The second call, with empty data, leaves the status at "1".
    ASSERT_TRUE(ParseOrderInfoReply(
        R"({"code":200,"data":{"expire_time":"2099-01-01 00:00:00","order":{"status":"1"}}})", msg,
        status));
    EXPECT_EQ(g_strExpireTime, L"2099-01-01 00:00:00");
    EXPECT_EQ(status, L"1");
    ASSERT_TRUE(ParseOrderInfoReply(R"({"code":200,"data":{}})", msg, status));
    EXPECT_EQ(status, L"1");

    ASSERT_TRUE(
        ParseUserInfoReply(R"({"code":200,"data":{"expire_time":"2100-02-03 04:05:06"}})", msg));
    EXPECT_EQ(g_strExpireTime, L"2100-02-03 04:05:06");

    SStringW amount;
    // A numeric amount comes out as the text "5".
    ASSERT_TRUE(ParseCouponReply(R"({"code":200,"data":{"amount":5}})", msg, amount));
    EXPECT_EQ(amount, L"5");

    SStringW url = L"<url>";
    SStringW trade = L"<trade>";
    // With no "url" in data, the url output keeps its marker while the trade number is taken.
    ASSERT_TRUE(ParsePayOrderReply(R"({"code":200,"data":{"trade_no":"D1"}})", msg, url, trade));
    EXPECT_EQ(url, L"<url>");
    EXPECT_EQ(trade, L"D1");

    SStringW ip;
    // A refused reply still hands over "data.ip".
    EXPECT_FALSE(ParseUserIpReply(R"({"code":500,"data":{"ip":"1.2.3.4"}})", msg, ip));
    EXPECT_EQ(ip, L"1.2.3.4");
}

TEST_F(ReplyParsers, NoticeFieldsAndDates) {
    NoticeInfo notice;
    notice.title = L"kept";
    notice.type = 9;
    SStringW msg;
    // The id and num texts become ints, and start_at and end_at go through ParseDateTime. The
    // reply has no title or type, so the values set before the call stay.
    ASSERT_TRUE(ParseNoticeReply(
        R"({"code":200,"msg":"ok","data":{"id":"5","start_at":"2024-01-01 00:00:00",
            "end_at":"2099-12-31 23:59:59","content":"\u7ef4\u62a4","url":"http://x/5",
            "num":"3"}})",
        msg, notice));
    EXPECT_EQ(notice.id, 5);
    EXPECT_EQ(notice.num, 3);
    EXPECT_EQ(notice.title, L"kept");
    EXPECT_EQ(notice.type, 9);
    EXPECT_EQ(notice.content, L"维护");
    EXPECT_EQ(notice.url, L"http://x/5");
    EXPECT_EQ(notice.starttime, ParseDateTime(L"2024-01-01 00:00:00"));
    EXPECT_EQ(notice.endtime, ParseDateTime(L"2099-12-31 23:59:59"));

    // A date that does not parse: nothing of the reply is taken.
    const NoticeInfo before = notice;
    msg = L"<msg>";
    // The date "soon" does not parse, so the call fails. The message and every field of the notice
    // keep their earlier values, including the id and title that this reply did carry.
    EXPECT_FALSE(ParseNoticeReply(
        R"({"code":200,"msg":"new","data":{"id":6,"title":"t","end_at":"soon"}})", msg, notice));
    EXPECT_EQ(msg, L"<msg>");
    EXPECT_EQ(notice.id, before.id);
    EXPECT_EQ(notice.title, before.title);
    EXPECT_EQ(notice.endtime, before.endtime);
}

}  // namespace
