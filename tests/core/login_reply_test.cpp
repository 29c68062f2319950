// Reading a log-in reply, its route text and the location text of the IP database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/user_account.h"
#include "support/core_harness.h"

namespace {

using SOUI::SStringW;

// Each test gets a fresh CUserAccount whose route sink appends every delivered route list to
// `sunk`, so a test can see what a parse hands on. TearDown drops the account before the base
// teardown runs.
class LoginReply : public testsupport::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        account = std::make_unique<CUserAccount>();
        account->SetRouteSink([this](const std::vector<RouteItem>& routes) {
            sunk.insert(sunk.end(), routes.begin(), routes.end());
        });
    }
    void TearDown() override {
        account.reset();
        CoreTest::TearDown();
    }

    std::unique_ptr<CUserAccount> account;
    std::vector<RouteItem> sunk;
};

TEST_F(LoginReply, AcceptedReplyFillsTheUserState) {
    const std::string reply =
        R"({"code":200,"msg":"登录成功","data":{"id":7,"expire_time":"2099-12-31 23:59:59",)"
        R"("is_expired":0,"route":"10.0.0.0:255.0.0.0|172.16.0.0:255.240.0.0","phone":"138",)"
        R"("is_updating":0,"client_ip":"1.0.1.20","token":"tok-abcdef"}})";
    // This is set to a non-empty value first, so the test shows that an accepted reply clears the
    // message.
    g_strLoginMsg = L"old";
    ASSERT_TRUE(account->ParseLoginReply(reply));
    EXPECT_TRUE(account->IsLoginOk());
    EXPECT_FALSE(account->IsExpired());
    EXPECT_FALSE(account->IsUpdating());
    EXPECT_EQ(account->UserId(), 7);
    EXPECT_EQ(g_strUserId, L"7");
    EXPECT_EQ(g_strExpireTime, L"2099-12-31 23:59:59");
    EXPECT_EQ(g_userInfo.strPhone, L"138");
    EXPECT_EQ(g_strClientIp, L"1.0.1.20");
    EXPECT_EQ(g_strToken, L"tok-abcdef");
    EXPECT_TRUE(g_strLoginMsg.IsEmpty());
    // Both pairs of the reply's route text reach the sink: the text is split at '|' into entries
    // and each entry at ':' into address and mask.
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_EQ(sunk[1].ip, "172.16.0.0");
    EXPECT_EQ(sunk[1].mask, "255.240.0.0");
    EXPECT_EQ(account->ParsedRoutes().size(), 2u);
}

TEST_F(LoginReply, RefusalsAndUnreadableReplies) {
    struct Case {
        const char* name;
        std::string reply;
        bool result;
        bool loginOk;
        // "keep" is what the loop writes before each parse, so expecting it means the parse left
        // the message untouched.
        const wchar_t* loginMsg;  // after the parse; "keep" = unchanged
    };
    // A refusal without a message returns true yet is not logged in. A code written as a string of
    // digits counts as 200. Wrongly typed members inside data still give an accepted parse.
    const Case cases[] = {
        {"refused with a message", R"({"code":401,"msg":"用户名或密码错误"})", false, false,
         L"用户名或密码错误"},
        {"refused without a message", R"({"code":403})", true, false, L"keep"},
        {"code as a text of digits", R"({"code":"200","msg":"ok","data":{"id":3}})", true, true,
         L""},
        {"not JSON", "<html>busy</html>", false, false, L"keep"},
        {"no code", R"({"msg":"x","data":{"id":3}})", false, false, L"keep"},
        {"code not a number", R"({"code":"two hundred"})", false, false, L"keep"},
        {"code null", R"({"code":null,"data":{}})", false, false, L"keep"},
        {"root is an array", R"([{"code":200}])", false, false, L"keep"},
        {"data of another type", R"({"code":200,"data":"x"})", false, false, L"keep"},
        {"wrong member types", R"({"code":200,"data":{"id":{},"route":[1],"token":5}})", true, true,
         L"keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_strLoginMsg = L"keep";
        EXPECT_EQ(account->ParseLoginReply(c.reply), c.result);
        // The login state is checked only where the parse returned true, plus the refusal with a
        // message, whose false result still sets it.
        if (c.result || std::string(c.name) == "refused with a message") {
            EXPECT_EQ(account->IsLoginOk(), c.loginOk);
        }
        EXPECT_EQ(g_strLoginMsg, c.loginMsg);
    }
}

TEST_F(LoginReply, RoutesAreReadStrictly) {
    struct Case {
        const wchar_t* text;
        std::vector<std::string> ips;
    };
    const Case cases[] = {
        {L"10.0.0.0:255.0.0.0|192.168.1.0:255.255.255.0", {"10.0.0.0", "192.168.1.0"}},
        {L"10.0.0.0:255.0.0.0||192.168.1.0:255.255.255.0|", {"10.0.0.0", "192.168.1.0"}},
        {L"nocolon|10.0.0.0:255.0.0.0", {"10.0.0.0"}},
        {L"1.2.3:255.0.0.0|1.2.3.4.5:255.0.0.0|256.0.0.0:255.0.0.0", {}},
        {L"10.0.0.0:255.0.255.0|10.0.0.0:255.0.0.0:x|10.0.0.0:mask", {}},
        {L"10.0.0.0 ;rm:255.0.0.0", {}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // The list is seeded with an entry that no case expects, so each case also shows that
        // ParseRoutes replaces the list rather than appending to it.
        std::vector<RouteItem> routes{RouteItem{"1.1.1.1", "255.255.255.255"}};
        CUserAccount::ParseRoutes(&routes, c.text);
        std::vector<std::string> ips;
        for (const RouteItem& r : routes)
            ips.push_back(r.ip);
        EXPECT_EQ(ips, c.ips);
    }
}

TEST_F(LoginReply, LocationTextSplit) {
    struct Case {
        const wchar_t* text;
        bool result;
        const wchar_t* province;
        const wchar_t* city;
        const wchar_t* isp;
    };
    // Fields are separated by tabs: country, province, city, an empty field, then the ISP. Extra
    // fields are ignored and a missing ISP still succeeds, but text that stops after the city
    // fails while keeping the province it reached.
    const Case cases[] = {
        {L"中国\t广东\t深圳\t\t电信", true, L"广东", L"深圳", L"电信"},
        {L"中国\t广东\t深圳\t\t电信\t备注", true, L"广东", L"深圳", L"电信"},
        {L"亚洲 中国\t福建\t福州\t\t联通", true, L"福建", L"福州", L"联通"},
        {L"中国\t广东\t深圳\t", true, L"广东", L"深圳", L""},
        {L"中国\t广东\t深圳", false, L"广东", L"", L""},
        {L"中国\t广东", false, L"", L"", L""},
        {L"美国\t加州\t\t\t", false, L"", L"", L""},
        {L"", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // Each call starts from a cleared location. The two-field case follows one that set the
        // province to 广东, yet it expects every field empty.
        EXPECT_EQ(account->SplitLocationText(c.text), c.result);
        const ClientLocation where = account->Location();
        EXPECT_EQ(where.province, c.province);
        EXPECT_EQ(where.city, c.city);
        EXPECT_EQ(where.isp, c.isp);
    }
}

}  // namespace
