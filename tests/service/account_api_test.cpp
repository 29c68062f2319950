// SMS codes, registration, password recovery, phone binding, user information, the user's
// address and the notice against the devserver.
#include <gtest/gtest.h>

#include <string>

#include "devserver/handlers/endpoints.h"
#include "platform/text.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/text_time.h"
#include "tests/service/api_fixture.h"

namespace {

using servicetest::kMachineId;
using SOUI::SStringW;

using AccountApi = servicetest::ApiTest;

// Asks for an SMS code for a new phone, then tries to register with a wrong code, then with a name
// that is already taken, then with valid data, and finally checks the stored account.
TEST_F(AccountApi, RegistrationWithTheCodeSentToTheNewPhone) {
    SStringW msg;
    SStringW code;
    ASSERT_TRUE(ParseVerifyCodeReply(
        Post(GetApiUrlSendCode(), SendCodeBody(L"13912345678", L"", kMachineId)), msg, code));
    EXPECT_EQ(msg, L"验证码已发送");
    EXPECT_EQ(code.GetLength(), 6);
    // The code in the reply must be the one the devserver recorded for that phone.
    EXPECT_EQ(plat::WideToUtf8(code.str()), dev->State().SmsCode("13912345678"));

    // Sends the same password twice with the given name and code; it returns whether the reply
    // parsed as a success and leaves the server's message in msg.
    const auto registration = [&](const SStringW& name, const SStringW& typed) {
        SStringW unused;
        return ParseVerifyCodeReply(
            Post(GetApiUrlUserRegister(), RegisterBody(name, L"secret12", L"secret12",
                                                       L"13912345678", kMachineId, L"", typed)),
            msg, unused);
    };
    EXPECT_FALSE(registration(L"新用户", L"000000"));
    EXPECT_EQ(msg, L"验证码错误");
    // "demo" already exists in the devserver data, so the correct code is still refused.
    EXPECT_FALSE(registration(L"demo", code));
    EXPECT_EQ(msg, L"用户名已存在");
    EXPECT_TRUE(registration(L"新用户", code));
    EXPECT_EQ(msg, L"注册成功");
    const devserver::DataSet data = dev->State().Data();
    const devserver::Account* account = data.FindAccount("新用户");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->password, "secret12");
    EXPECT_EQ(account->phone, "13912345678");

    // A malformed phone number is refused, with its own message, before any code is issued.
    EXPECT_FALSE(ParseVerifyCodeReply(
        Post(GetApiUrlSendCode(), SendCodeBody(L"12345", L"", kMachineId)), msg, code));
    EXPECT_EQ(msg, L"手机号格式错误");
}

// Asking for a recovery code also returns the id and name of the account bound to that phone.
TEST_F(AccountApi, PasswordRecoveryNamesTheAccountOfThePhone) {
    SStringW msg;
    SStringW code;
    SStringW userId;
    SStringW userName;
    ASSERT_TRUE(ParseVerifyCodeUserReply(
        Post(GetApiUrlSendCode(), SendCodeUserBody(L"13800000007", kMachineId, L"")), msg, code,
        userId, userName));
    EXPECT_EQ(userId, L"7");
    EXPECT_EQ(userName, L"demo");
    EXPECT_EQ(plat::WideToUtf8(code.str()), dev->State().SmsCode("13800000007"));

    SStringW unused;
    EXPECT_TRUE(ParseVerifyCodeReply(
        Post(GetApiUrlRetrievePassword(),
             RetrievePasswordBody(L"13800000007", L"changed99", code, kMachineId, L"")),
        msg, unused));
    EXPECT_EQ(dev->State().Data().FindAccount("demo")->password, "changed99");

    // Reusing the code with a one-character password is refused for its length.
    EXPECT_FALSE(ParseVerifyCodeReply(
        Post(GetApiUrlRetrievePassword(),
             RetrievePasswordBody(L"13800000007", L"x", code, kMachineId, L"")),
        msg, unused));
    EXPECT_EQ(msg, L"密码不能少于六位");
}

TEST_F(AccountApi, BindPhoneChecksThePassword) {
    SStringW msg;
    // Binds a new phone to the demo account with the given password and leaves the server's
    // message in msg.
    const auto bind = [&](const SStringW& password) {
        return ParseBindPhoneReply(
            Post(GetApiUrlBindPhone(),
                 BindPhoneBody(L"demo", L"13700000001", password, g_strToken, kMachineId)),
            msg);
    };
    EXPECT_FALSE(bind(L"wrong"));
    EXPECT_EQ(msg, L"密码错误");
    EXPECT_TRUE(bind(L"demo1234"));
    EXPECT_EQ(msg, L"绑定成功");
    EXPECT_EQ(dev->State().Data().FindAccount("demo")->phone, "13700000001");
}

TEST_F(AccountApi, UserInfoSetsTheExpiryAndUserIpTheCallersAddress) {
    // Cleared first so the test shows that ParseUserInfoReply is what sets the expiry.
    g_strExpireTime = L"";
    SStringW msg;
    ASSERT_TRUE(
        ParseUserInfoReply(Post(GetApiUrlUserInfo(), UserInfoBody(g_strToken, L"demo")), msg));
    EXPECT_EQ(g_strExpireTime, L"2099-12-31 23:59:59");
    // For the trial account the devserver refuses the request with a login-expired message, and
    // the parse reports failure.
    EXPECT_FALSE(
        ParseUserInfoReply(Post(GetApiUrlUserInfo(), UserInfoBody(g_strToken, L"trial")), msg));
    EXPECT_EQ(msg, L"登录已失效，请重新登录");

    SStringW ip;
    // The empty body still succeeds, and the devserver reports the loopback address the client
    // connected from.
    ASSERT_TRUE(ParseUserIpReply(Post(GetApiUrlUserIp(), ""), msg, ip));
    EXPECT_EQ(ip, L"127.0.0.1");
}

TEST_F(AccountApi, NoticeInForce) {
    NoticeInfo notice;
    SStringW msg;
    ASSERT_TRUE(
        ParseNoticeReply(Post(GetApiUrlNotice(), NoticeBody(g_strToken, kMachineId)), msg, notice));
    EXPECT_EQ(notice.id, 5);
    EXPECT_EQ(notice.title, L"系统维护通知");
    EXPECT_EQ(notice.content, L"本周六凌晨系统维护两小时。");
    EXPECT_EQ(notice.url, L"http://127.0.0.1/notice/5");
    EXPECT_EQ(notice.num, 1);
    // Start and end times are compared through ParseDateTime, so they must parse to the same value
    // as the given text.
    EXPECT_EQ(notice.starttime, ParseDateTime(L"2024-01-01 00:00:00"));
    EXPECT_EQ(notice.endtime, ParseDateTime(L"2099-12-31 23:59:59"));

    // No notice in force: success without data leaves the record.
    dev->State().UpdateData([](devserver::DataSet& d) { d.notices.clear(); });
    // A copy of the parsed notice is passed in to show that the fields are left as they were when
    // the reply carries no data.
    NoticeInfo kept = notice;
    ASSERT_TRUE(
        ParseNoticeReply(Post(GetApiUrlNotice(), NoticeBody(g_strToken, kMachineId)), msg, kept));
    EXPECT_EQ(msg, L"暂无公告");
    EXPECT_EQ(kept.id, 5);
    EXPECT_EQ(kept.title, notice.title);
}

}  // namespace
