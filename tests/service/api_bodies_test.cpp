// The request bodies as the service reads them: keys in order, scrambled values unscrambled
// with the field key, plain values as given (whatever characters they hold).
#include "service/api_bodies.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "devserver/handlers/endpoints.h"
#include "platform/text.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "tests/service/service_fixture.h"

namespace {

using servicetest::kMachineId;

// One expected form field. A scrambled field arrives as upper-case hex, and the devserver's
// UnscrambledField must turn it back into value; a plain field must arrive as value byte for byte.
struct Field {
    std::string key;
    std::string value;  // UTF-8
    bool scrambled;
};

// One endpoint: a name for the trace, the URL that is posted to, the path the devserver logs it
// under, the body built by the client code, and the expected fields in order.
struct BodyCase {
    const char* name;
    SOUI::SStringW url;
    const char* path;
    std::string body;
    std::vector<Field> fields;
};

// Shorthand for a scrambled field.
Field S(std::string key, std::string value) {
    return Field{std::move(key), std::move(value), true};
}
// Shorthand for a plain field.
Field P(std::string key, std::string value) {
    return Field{std::move(key), std::move(value), false};
}

// Accepts digits and A-F only, with an even length; lower-case hex fails, and the empty string
// passes.
bool IsUpperHex(const std::string& text) {
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F'))
            return false;
    }
    return text.size() % 2 == 0;
}

using ApiBodies = servicetest::ServiceTest;

TEST_F(ApiBodies, EveryBodyAsTheServiceReadsIt) {
    const SOUI::SStringW user = L"demo";
    // Already scrambled by the caller, so it is expected as a plain field with exactly this text.
    const SOUI::SStringW pass = L"0A1B2C";  // the scrambled password, sent as it is
    const SOUI::SStringW mask = kMachineId;
    // Holds '&', '=', ' ', '+' and '%', so a plain field only arrives intact, and without adding a
    // key such as k, if the body escapes these characters.
    const SOUI::SStringW token = L"t&k=1 +%";  // plain values cannot add fields
    const std::string tok = "t&k=1 +%";
    // What every device or mask field must unscramble to.
    const std::string id = "0123456789abcdef0123456789abcdef";

    const BodyCase cases[] = {
        {"login",
         GetApiUrlUserLogin(),
         devserver::kPathLogin,
         LoginBody(user, pass, mask, L"1.0.3.0"),
         {S("username", "demo"), P("password", "0A1B2C"), S("device", id),
          S("app_version", "1.0.3.0"), S("device_type", "4")}},
        {"areas",
         GetApiUrlAreasList(),
         devserver::kPathAreasList,
         AreasListBody(token),
         {P("token", tok)}},
        {"nodes",
         GetApiUrlDynamicServer(),
         devserver::kPathDynamicServer,
         DynamicServerBody(L"44", L"4403", token, 2),
         {S("device_type", "PC"), S("province_id", "44"), S("city_id", "4403"), P("token", tok),
          S("page", "2")}},
        {"check",
         GetApiUrlConnectingCheck(),
         devserver::kPathConnectingCheck,
         ConnectingCheckBody(user, pass, token, mask),
         {S("username", "demo"), P("password", "0A1B2C"), P("token", tok), S("mask", id)}},
        {"connecting",
         GetApiUrlConnecting(),
         devserver::kPathConnecting,
         ConnectingBody(user, pass, L"101", L"203.0.113.77", L"模式2", L"广东", L"深圳", L"电信",
                        mask, token),
         {S("username", "demo"), P("password", "0A1B2C"), S("server_id", "101"),
          S("connect_ip", "203.0.113.77"), P("proxy_mode", "模式2"), P("region", "\\u5e7f\\u4e1c"),
          P("city", "\\u6df1\\u5733"), P("isp", "\\u7535\\u4fe1"), S("mask", id), P("token", tok)}},
        {"stop",
         GetApiUrlConnectingStop(),
         devserver::kPathConnectingStop,
         ConnectingStopBody(user, pass, mask, token),
         {S("username", "demo"), P("password", "0A1B2C"), P("connecting_id", ""), S("mask", id),
          P("token", tok)}},
        {"logout",
         GetApiUrlUserLogout(),
         devserver::kPathLogout,
         LogoutBody(user, pass, token, mask, L"1.0.3.0"),
         {S("username", "demo"), P("password", "0A1B2C"), P("token", tok), S("mask", id),
          S("app_version", "1.0.3.0")}},
        {"notice",
         GetApiUrlNotice(),
         devserver::kPathNotice,
         NoticeBody(token, mask),
         {P("token", tok), P("mask", id)}},
        {"products",
         GetApiUrlProducts(),
         devserver::kPathProducts,
         ProductsBody(token),
         {P("token", tok)}},
        {"registration code",
         GetApiUrlSendCode(),
         devserver::kPathSendCode,
         SendCodeBody(L"13800000007", L"", mask),
         {S("phone", "13800000007"), P("token", ""), S("mask", id)}},
        {"recovery code",
         GetApiUrlSendCode(),
         devserver::kPathSendCode,
         SendCodeUserBody(L"13800000007", mask, L""),
         {S("phone", "13800000007"), S("mask", id), P("token", "")}},
        {"register",
         GetApiUrlUserRegister(),
         devserver::kPathRegister,
         RegisterBody(L"新用户", L"secret1", L"secret2", L"13900000001", mask, L"", L"123456"),
         {S("username", "新用户"), S("password", "secret1"), S("password2", "secret2"),
          S("phone", "13900000001"), S("mask", id), P("token", ""), S("code", "123456")}},
        {"retrieve password",
         GetApiUrlRetrievePassword(),
         devserver::kPathRetrievePassword,
         RetrievePasswordBody(L"13800000007", L"newpass1", L"654321", mask, L""),
         {S("phone", "13800000007"), S("password", "newpass1"), S("code", "654321"), S("mask", id),
          P("token", "")}},
        {"bind phone",
         GetApiUrlBindPhone(),
         devserver::kPathBindPhone,
         BindPhoneBody(user, L"13900000002", L"demo1234", token, mask),
         {S("username", "demo"), S("phone", "13900000002"), S("password", "demo1234"),
          P("token", tok), S("mask", id)}},
        {"offline",
         GetApiUrlConnectingOffline(),
         devserver::kPathConnectingOffline,
         ConnectingOfflineBody(L"13800000007", token, mask, L"112233", L"Client-ID"),
         {S("phone", "13800000007"), P("token", tok), S("mask", id), S("code", "112233"),
          S("client_id", "Client-ID")}},
        {"user info",
         GetApiUrlUserInfo(),
         devserver::kPathUserInfo,
         UserInfoBody(token, user),
         {P("token", tok), S("username", "demo")}},
        {"coupon",
         GetApiUrlCouponCanUse(),
         devserver::kPathCouponCanUse,
         CouponCanUseBody(token, user, L"SAVE5", L"2"),
         {P("token", tok), S("username", "demo"), S("coupon", "SAVE5"), S("product_id", "2")}},
        {"pay order",
         GetPayPageUrl(),
         devserver::kPathPayOrder,
         PayOrderBody(token, L"7", L"2", L"wxpay", L"A&B"),
         {P("token", tok), P("user_id", "7"), P("product_id", "2"), P("format", "URL"),
          P("pay_type", "wxpay"), P("size", ""), P("margin", ""), P("coupon", "A&B")}},
        {"order info",
         GetApiUrlOrderInfo(),
         devserver::kPathOrderInfo,
         OrderInfoBody(L"T202401010001", token, user),
         {S("trade_no", "T202401010001"), P("token", tok), S("username", "demo")}},
        {"order list",
         GetApiUrlOrderList(),
         devserver::kPathOrderList,
         OrderListBody(user, token, mask),
         {S("username", "demo"), P("token", tok), S("mask", id)}},
        {"time card",
         GetApiUrlPayCardRecharge(),
         devserver::kPathPayCardRecharge,
         PayCardRechargeBody(user, L" CARD-1 ", token, mask),
         {S("username", "demo"), S("sn_pass", " CARD-1 "), P("token", tok), P("mask", id)}},
    };

    // Each body goes through the real transport to the devserver, so the check covers what the
    // server parses rather than the string the client built.
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log first makes the count below refer only to this request; exactly one
        // entry rules out a retry or a duplicate post.
        dev->Log().Clear();
        std::wstring reply;
        SOUI::SStringW error;
        ASSERT_TRUE(ApiPost(c.url, reply, error, c.body)) << plat::WideToUtf8(error.str());
        const auto requests = dev->Log().To(c.path);
        ASSERT_EQ(requests.size(), 1u);
        const devserver::LoggedRequest& request = requests[0];
        std::vector<std::string> keys;
        for (const Field& f : c.fields)
            keys.push_back(f.key);
        // Keys are compared in order and as a whole list, so an extra, missing or reordered key
        // fails the check; the raw body is printed on failure.
        EXPECT_EQ(request.form.Keys(), keys) << request.body();
        for (const Field& f : c.fields) {
            SCOPED_TRACE(f.key);
            if (f.scrambled) {
                // Scrambled fields are checked twice: once for their hex form on the wire and once
                // for their unscrambled value.
                EXPECT_TRUE(IsUpperHex(request.Field(f.key))) << request.Field(f.key);
                EXPECT_EQ(dev->UnscrambledField(request, f.key), f.value);
            } else {
                EXPECT_EQ(request.Field(f.key), f.value);
            }
        }
    }
}

TEST_F(ApiBodies, EmptyScrambledValuesStayEmpty) {
    // An empty scrambled value must stay empty instead of becoming hex. The page value is taken
    // from after the last '=' because its scrambled text for 1 is not fixed here.
    const std::string body = DynamicServerBody(L"", L"", L"", 1);
    EXPECT_EQ(body.substr(body.find("&province_id=")),
              "&province_id=&city_id=&token=&page=" + body.substr(body.rfind('=') + 1));
    // With every argument empty, the whole body is just the keys in order with nothing after any
    // '='.
    EXPECT_EQ(ConnectingStopBody(L"", L"", L"", L""),
              "username=&password=&connecting_id=&mask=&token=");
}

}  // namespace
