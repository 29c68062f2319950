// The online check, the connection and stop reports, the forced off-line and the log-out
// against the devserver.
#include <gtest/gtest.h>

#include <string>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "devserver/handlers/endpoints.h"
#include "platform/text.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "tests/service/api_fixture.h"

namespace {

using servicetest::kMachineId;
using SOUI::SStringW;

// Helpers that build each body as the client does and read the reply with the client's parsers,
// all for the "demo" account; Post fails the test and yields "" if the request itself fails.
class ConnectingApi : public servicetest::ApiTest {
protected:
    // The log-in password as the controller keeps it: scrambled with the field key.
    static SStringW PasswordParam(const std::string& password) {
        // A wrong plain password scrambled this way makes the check fail with code 401.
        return plat::Utf8ToWide(XorHexEncode(FieldKey(), password));
    }

    // Returns the parser's verdict and fills msg and code from the reply; the password defaults to
    // the demo account's.
    bool Check(const SStringW& token, const SStringW& machineId, SStringW& msg, int& code,
               const std::string& password = "demo1234") {
        return ParseCheckOnlineReply(
            Post(GetApiUrlConnectingCheck(),
                 ConnectingCheckBody(L"demo", PasswordParam(password), token, machineId)),
            msg, code);
    }

    // Reports a connection with a fixed address, mode, region, city and ISP that
    // ConnectionReportThenStop reads back from the devserver's state.
    bool Connect(const SStringW& token, const SStringW& machineId, const SStringW& serverId,
                 SStringW& msg) {
        return ParseConnectReply(
            Post(GetApiUrlConnecting(),
                 ConnectingBody(L"demo", PasswordParam("demo1234"), serverId, L"203.0.113.77",
                                L"模式2", L"广东", L"深圳", L"电信", machineId, token)),
            msg);
    }
};

TEST_F(ConnectingApi, CheckRefusesWhenTheOtherMachinesFillTheAccount) {
    SStringW msg;
    int code = -1;
    // Passes with code 200 while no other machine is connected.
    EXPECT_TRUE(Check(g_strToken, kMachineId, msg, code));
    EXPECT_EQ(code, 200);

    // The demo account allows two machines at once.
    for (const wchar_t* other :
         {L"11111111111111111111111111111111", L"22222222222222222222222222222222"}) {
        // Each machine needs its own session; its token and machine id are sent together.
        const SStringW token = OpenSession("demo", other);
        ASSERT_TRUE(Connect(token, other, L"102", msg)) << plat::WideToUtf8(msg.str());
    }
    // With the two other machines connected, this machine is refused although its own session is
    // valid.
    EXPECT_FALSE(Check(g_strToken, kMachineId, msg, code));
    EXPECT_EQ(code, 20001);
    EXPECT_EQ(msg, L"在线终端数已达上限");

    // Code 401 while the account is full shows the password is checked before the machine limit.
    EXPECT_FALSE(Check(g_strToken, kMachineId, msg, code, "wrong"));
    EXPECT_EQ(code, 401);
}

TEST_F(ConnectingApi, ConnectionReportThenStop) {
    SStringW msg;
    ASSERT_TRUE(Connect(g_strToken, kMachineId, L"101", msg));
    EXPECT_EQ(msg, L"连接成功");
    // The devserver's stored record, so each field below is what it parsed from the body.
    auto connections = dev->State().Connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].serverId, 101);
    EXPECT_EQ(connections[0].connectIp, "203.0.113.77");
    EXPECT_EQ(connections[0].proxyMode, "模式2");
    EXPECT_EQ(connections[0].region, "广东");
    EXPECT_EQ(connections[0].city, "深圳");
    EXPECT_EQ(connections[0].isp, "电信");

    // The stop reply has the shape of the connect reply, so the same parser reads it.
    ASSERT_TRUE(ParseConnectReply(
        Post(GetApiUrlConnectingStop(),
             ConnectingStopBody(L"demo", PasswordParam("demo1234"), kMachineId, g_strToken)),
        msg));
    EXPECT_EQ(msg, L"断开成功");
    EXPECT_TRUE(dev->State().Connections().empty());

    // Server 999 is unknown to the devserver, so the report is refused with its message.
    EXPECT_FALSE(Connect(g_strToken, kMachineId, L"999", msg));
    EXPECT_EQ(msg, L"线路不存在");
}

TEST_F(ConnectingApi, ForcedOfflineNeedsTheCodeSentToTheBoundPhone) {
    SStringW msg;
    const SStringW otherMachine = L"33333333333333333333333333333333";
    // Another machine's connection gives the forced off-line something to remove.
    ASSERT_TRUE(Connect(OpenSession("demo", otherMachine.str()), otherMachine, L"101", msg));

    SStringW code;
    ASSERT_TRUE(ParseVerifyCodeReply(
        Post(GetApiUrlSendCode(), SendCodeBody(L"13800000007", g_strToken, kMachineId)), msg,
        code));
    // The code in the reply equals the one the devserver stored for the phone, so the test can
    // type it.
    EXPECT_EQ(plat::WideToUtf8(code.str()), dev->State().SmsCode("13800000007"));

    const auto offline = [&](const SStringW& phone, const SStringW& typed) {
        return ParseBindPhoneReply(
            Post(GetApiUrlConnectingOffline(),
                 ConnectingOfflineBody(phone, g_strToken, kMachineId, typed, L"client-1")),
            msg);
    };
    EXPECT_FALSE(offline(L"13800000007", L"000000"));
    EXPECT_EQ(msg, L"验证码错误");
    // The right code with another phone is refused too, and the connection count staying at 1
    // shows nothing was removed.
    EXPECT_FALSE(offline(L"13900000000", code));
    EXPECT_EQ(dev->State().Connections().size(), 1u);
    // Only the bound phone with its code removes the other machine's connection.
    EXPECT_TRUE(offline(L"13800000007", code));
    EXPECT_TRUE(dev->State().Connections().empty());
}

TEST_F(ConnectingApi, LogoutEndsTheSession) {
    // Copied before the log-out so the session can be looked up after it.
    const std::string token = plat::WideToUtf8(g_strToken.str());
    const std::string reply =
        Post(GetApiUrlUserLogout(),
             LogoutBody(L"demo", PasswordParam("demo1234"), g_strToken, kMachineId, L"1.0.3.0"));
    SStringW msg;
    EXPECT_TRUE(ParseConnectReply(reply, msg));
    EXPECT_FALSE(dev->State().FindSession(token).has_value());
    int code = 0;
    // The same token is now refused with 401, as an unknown session.
    EXPECT_FALSE(Check(g_strToken, kMachineId, msg, code));
    EXPECT_EQ(code, 401);
}

}  // namespace
