// Replies of the wrong shape from the service, through the whole chain: every parser fails
// cleanly (never throws), and a refusal's message reaches the caller.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devserver/fault.h"
#include "devserver/handlers/endpoints.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "tests/service/api_fixture.h"

namespace {

using servicetest::kMachineId;
using SOUI::SStringW;

using Parser = std::function<bool(const std::string& reply, SStringW& msg)>;

// One endpoint: a name for traces, the path whose reply a devserver fault replaces, the URL and
// body that are posted, and a parser that reads the raw reply and may fill msg.
struct FaultCase {
    const char* name;
    const char* path;
    SStringW url;
    std::string body;
    Parser parse;
};

class ReplyFaults : public servicetest::ApiTest {
protected:
    std::vector<FaultCase> Cases() {
        // Cases are rebuilt from the current g_strToken on each call. Their order is fixed, and
        // RunWithReply relies on it to pair msgs[i] with case i.
        const SStringW t = g_strToken;
        return {
            {"areas", devserver::kPathAreasList, GetApiUrlAreasList(), AreasListBody(t),
             [](const std::string& r, SStringW& m) {
                 // Parser outputs are local; only the return value and msg are checked.
                 std::vector<AreaInfo> p, c;
                 return ParseAreasReply(r, m, p, c);
             }},
            {"nodes", devserver::kPathDynamicServer, GetApiUrlDynamicServer(),
             DynamicServerBody(L"1", L"0", t, 1),
             [](const std::string& r, SStringW& m) {
                 std::vector<ProxyNode> n;
                 return ParseServerListReply(r, m, n);
             }},
            {"check", devserver::kPathConnectingCheck, GetApiUrlConnectingCheck(),
             ConnectingCheckBody(L"demo", L"", t, kMachineId),
             [](const std::string& r, SStringW& m) {
                 int code = 0;
                 return ParseCheckOnlineReply(r, m, code);
             }},
            {"notice", devserver::kPathNotice, GetApiUrlNotice(), NoticeBody(t, kMachineId),
             [](const std::string& r, SStringW& m) {
                 NoticeInfo n;
                 return ParseNoticeReply(r, m, n);
             }},
            {"products", devserver::kPathProducts, GetApiUrlProducts(), ProductsBody(t),
             [](const std::string& r, SStringW& m) {
                 std::vector<ProductInfo> p;
                 return ParseProductsReply(r, m, p);
             }},
            {"send code", devserver::kPathSendCode, GetApiUrlSendCode(),
             SendCodeUserBody(L"13800000007", kMachineId, L""),
             [](const std::string& r, SStringW& m) {
                 SStringW c, u, n;
                 return ParseVerifyCodeUserReply(r, m, c, u, n);
             }},
            {"order info", devserver::kPathOrderInfo, GetApiUrlOrderInfo(),
             OrderInfoBody(L"T202401010001", t, L"demo"),
             [](const std::string& r, SStringW& m) {
                 SStringW s;
                 return ParseOrderInfoReply(r, m, s);
             }},
            {"order list", devserver::kPathOrderList, GetApiUrlOrderList(),
             OrderListBody(L"demo", t, kMachineId),
             [](const std::string& r, SStringW& m) {
                 int count = 0;
                 std::vector<OrderInfo> a, b, c;
                 return ParseOrderListReply(r, m, count, a, b, c);
             }},
            {"coupon", devserver::kPathCouponCanUse, GetApiUrlCouponCanUse(),
             CouponCanUseBody(t, L"demo", L"SAVE5", L"1"),
             [](const std::string& r, SStringW& m) {
                 SStringW a;
                 return ParseCouponReply(r, m, a);
             }},
            {"pay order", devserver::kPathPayOrder, GetPayPageUrl(),
             PayOrderBody(t, L"7", L"1", L"wxpay", L""),
             [](const std::string& r, SStringW& m) {
                 SStringW u, n;
                 return ParsePayOrderReply(r, m, u, n);
             }},
        };
    }

    // Runs every case with the given raw reply; returns the results.
    std::vector<bool> RunWithReply(const std::string& raw, const std::vector<SStringW>& msgs) {
        std::vector<bool> results;
        size_t i = 0;
        for (const FaultCase& c : Cases()) {
            SCOPED_TRACE(c.name);
            // The fault replaces the reply at c.path with exactly these bytes for this case's
            // post.
            dev->SetFault(c.path, devserver::Fault::Raw(raw));
            // With no expected messages, msg starts as "<msg>". Otherwise it starts as the
            // expected text and must still equal it afterwards.
            SStringW msg = msgs.empty() ? SStringW(L"<msg>") : msgs[i];
            // A throw is reported as a test failure, and that case adds no entry to results.
            EXPECT_NO_THROW(results.push_back(c.parse(Post(c.url, c.body), msg)));
            if (!msgs.empty()) {
                EXPECT_EQ(msg, msgs[i]);
            }
            ++i;
        }
        // Faults are cleared so later posts get normal replies.
        dev->ClearFaults();
        return results;
    }
};

TEST_F(ReplyFaults, EveryEndpointWorksUnfaulted) {
    for (const FaultCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        SStringW msg;
        // Unfaulted, every parser succeeds except "check", which may return either result; msg is
        // printed as UTF-8 on failure.
        EXPECT_TRUE(c.parse(Post(c.url, c.body), msg) || std::string(c.name) == "check")
            << plat::WideToUtf8(msg.str());
    }
}

TEST_F(ReplyFaults, WrongShapesAndMissingCodeFailEveryParser) {
    struct Row {
        const char* raw;
        bool dataShape;  // only "data" is wrong: the check, which reads none, still succeeds
    };
    // The first four rows have no integer code or are not a JSON object, so every parser fails.
    // The last two have code 200 with data of the wrong type, which fails every parser except the
    // check.
    const Row rows[] = {
        {R"({"msg":"no code","data":{}})", false},
        {R"({"code":"abc","msg":"bad code"})", false},
        {R"([{"code":200}])", false},
        {"<html>busy</html>", false},
        {R"({"code":200,"msg":"m","data":"text"})", true},
        {R"({"code":200,"msg":"m","data":17})", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        const std::vector<bool> results = RunWithReply(row.raw, {});
        const std::vector<FaultCase> cases = Cases();
        for (size_t i = 0; i < results.size(); ++i) {
            const bool checkReadsNoData = row.dataShape && std::string(cases[i].name) == "check";
            EXPECT_EQ(results[i], checkReadsNoData) << cases[i].name;
        }
    }
}

TEST_F(ReplyFaults, RefusalMessageReachesEveryCaller) {
    // Every case gets the same code 503 reply; its escaped msg must arrive decoded as this wide
    // text, and every parser must return false.
    std::vector<SStringW> expected(Cases().size(), SStringW(L"服务繁忙"));
    const std::vector<bool> results =
        RunWithReply(R"({"code":503,"msg":"\u670d\u52a1\u7e41\u5fd9"})", expected);
    for (const bool ok : results)
        EXPECT_FALSE(ok);
}

TEST_F(ReplyFaults, MalformedAndSpoiltBodies) {
    SStringW msg = L"<msg>";
    std::vector<ProductInfo> products{ProductInfo{}};
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Body(devserver::BodyFault::kMalformedJson));
    // Malformed JSON fails the parse. msg keeps "<msg>", and products, which started with one
    // entry, ends empty.
    EXPECT_FALSE(
        ParseProductsReply(Post(GetApiUrlProducts(), ProductsBody(g_strToken)), msg, products));
    EXPECT_EQ(msg, L"<msg>");
    EXPECT_TRUE(products.empty());

    // Bytes that are no UTF-8 inside the message: the reply is still read.
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Body(devserver::BodyFault::kInvalidUtf8));
    // With invalid UTF-8 inside the message, the reply is still read and yields the four products
    // of the normal list.
    EXPECT_TRUE(
        ParseProductsReply(Post(GetApiUrlProducts(), ProductsBody(g_strToken)), msg, products));
    EXPECT_EQ(products.size(), 4u);

    // A reply with more bytes after a zero byte ends at the zero byte.
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Body(devserver::BodyFault::kZeroByte));
    // Bytes after the zero byte are ignored, and the four products are still read.
    EXPECT_TRUE(
        ParseProductsReply(Post(GetApiUrlProducts(), ProductsBody(g_strToken)), msg, products));
    EXPECT_EQ(products.size(), 4u);
}

TEST_F(ReplyFaults, MembersOfTheWrongTypeGiveEmptyValues) {
    // The members have the wrong types: msg is an array, id an object, title a boolean, price a
    // number and max_online null.
    dev->SetFault(devserver::kPathProducts,
                  devserver::Fault::Raw(R"({"code":200,"msg":[1],"data":[{"id":{},"title":true,
                      "price":1.5,"platform":"x","max_online":null}]})"));
    SStringW msg = L"<msg>";
    std::vector<ProductInfo> products;
    ASSERT_TRUE(
        ParseProductsReply(Post(GetApiUrlProducts(), ProductsBody(g_strToken)), msg, products));
    // A "msg" of another type sets msg to empty rather than leaving "<msg>".
    EXPECT_EQ(msg, L"");  // "msg" present, of another kind
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].id, L"");
    EXPECT_EQ(products[0].title, L"");
    EXPECT_EQ(products[0].price, L"");
    EXPECT_EQ(products[0].platform, L"全平台通用");  // "x" reads as 0
    // A null max_online gives the label expected for one terminal.
    EXPECT_EQ(products[0].max_online, L"支持1个终端在线");
}

}  // namespace
