// The log-in endpoint's result cases, on the primary and the backup host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "devserver/handlers/endpoints.h"
#include "support/devserver_fixture.h"
#include "tests/devserver/raw_client.h"

namespace {

// Posts to the log-in endpoint of a fixture devserver and checks the JSON result for each account
// case, the fields and session of an accepted log-in, and the backup host serving while the
// primary API site refuses. Every field goes through S, which is XorHexEncode with FieldKey, the
// form the handler expects; a plain field gets code 400. Every case gets HTTP 200, with the
// outcome in the code member.
std::string S(const std::string& text) {
    return XorHexEncode(FieldKey(), text);
}

// Whether a plain socket can bind 127.0.0.1:port.
bool CanBind(uint16_t port) {
    // The descriptor is closed whether or not the bind succeeds; the bind fails while anything
    // holds the port.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
}

std::string LoginBody(const std::string& user, const std::string& password,
                      const std::string& version = "1.0.3.0") {
    return "username=" + S(user) + "&password=" + S(password) +
           "&device=" + S("0123456789abcdef0123456789abcdef") + "&app_version=" + S(version) +
           "&device_type=" + S("4");
}

struct LoginCase {
    const char* name;
    std::string body;
    int code;
    // The disabled account is refused without a msg member.
    bool hasMsg;
    int isExpired;  // -1: no data
    int isUpdating;
};

TEST(DevserverLogin, ResultCases) {
    testsupport::DevServer dev;
    // Only the accepted, expired and old-client cases carry data, and is_expired and is_updating
    // tell them apart.
    const LoginCase cases[] = {
        {"accepted", LoginBody("demo", "demo1234"), 200, true, 0, 0},
        {"wrong password", LoginBody("demo", "nope"), 401, true, -1, 0},
        {"unknown user", LoginBody("nobody", "demo1234"), 401, true, -1, 0},
        {"expired", LoginBody("expired", "expired1234"), 200, true, 1, 0},
        {"old client", LoginBody("demo", "demo1234", "0.9.0.0"), 200, true, 0, 1},
        {"disabled: refused without a message", LoginBody("blocked", "blocked1234"), 403, false, -1,
         0},
        {"field not scrambled", "username=demo&password=x&device=x&app_version=x&device_type=x",
         400, true, -1, 0},
        {"field missing", "username=" + S("demo") + "&password=" + S("demo1234"), 400, true, -1, 0},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        const devtest::RawReply reply = devtest::Post(dev.ApiUrl(devserver::kPathLogin), c.body);
        // An hr of 0 means the post got a reply; the result is judged from the JSON code, not the
        // HTTP status.
        ASSERT_EQ(reply.hr, 0);
        EXPECT_EQ(reply.status, 200);
        const Json::Value root = devtest::ParseJson(reply.body);
        EXPECT_EQ(root["code"].asInt(), c.code);
        EXPECT_EQ(root.isMember("msg"), c.hasMsg);
        // A negative isExpired marks a reply that must have no data member.
        if (c.isExpired < 0) {
            EXPECT_FALSE(root.isMember("data"));
            continue;
        }
        const Json::Value& data = root["data"];
        EXPECT_EQ(data["is_expired"].asInt(), c.isExpired);
        EXPECT_EQ(data["is_updating"].asInt(), c.isUpdating);
    }
}

TEST(DevserverLogin, AcceptedReplyCarriesTheAccountAndAToken) {
    testsupport::DevServer dev;
    const devtest::RawReply reply =
        devtest::Post(dev.ApiUrl(devserver::kPathLogin), LoginBody("demo", "demo1234"));
    // Non-ASCII texts go out as \u escapes, as the service writes them.
    EXPECT_NE(reply.body.find("\\u767b\\u5f55\\u6210\\u529f"), std::string::npos) << reply.body;
    const Json::Value data = devtest::ParseJson(reply.body)["data"];
    EXPECT_EQ(data["id"].asInt(), 7);
    EXPECT_EQ(data["expire_time"].asString(), "2099-12-31 23:59:59");
    EXPECT_EQ(data["route"].asString(), "10.8.0.0:255.255.0.0|192.168.77.0:255.255.255.0");
    EXPECT_EQ(data["phone"].asString(), "13800000007");
    EXPECT_EQ(data["client_ip"].asString(), "198.51.100.20");
    const std::string token = data["token"].asString();
    // The token must be 32 lower-case hex digits and name a session with the user and device that
    // were sent.
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}"))) << token;
    const auto session = dev->State().FindSession(token);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->username, "demo");
    EXPECT_EQ(session->device, "0123456789abcdef0123456789abcdef");

    // An account without its own client address gets the caller's.
    const Json::Value trial = devtest::ParseJson(
        devtest::Post(dev.ApiUrl(devserver::kPathLogin), LoginBody("trial", "trial1234")).body);
    // trial has no client address and no routes of its own, so the caller's loopback address and
    // an empty route come back.
    EXPECT_EQ(trial["data"]["client_ip"].asString(), "127.0.0.1");
    EXPECT_EQ(trial["data"]["route"].asString(), "");
}

TEST(DevserverLogin, BackupHostServesTheSameServiceWhileThePrimaryRefuses) {
    testsupport::DevServer dev;
    dev->SetRefusing(devserver::kSiteApi, true);
    const devtest::RawReply refused =
        devtest::Post(dev.ApiUrl(devserver::kPathLogin), LoginBody("demo", "demo1234"));
    // The refusing primary cannot be reached at all, so the result is a connect failure rather
    // than a reply.
    EXPECT_EQ(refused.code, plat::kHttpCannotConnect);
    // The refusing site keeps its port: no other socket takes it before it listens again.
    const uint16_t port = dev->Port(devserver::kSiteApi);
    EXPECT_FALSE(CanBind(port));

    const std::wstring backupUrl = L"http://" + dev.BackupHostW() + L"/api/user/login";
    const devtest::RawReply backup = devtest::Post(backupUrl, LoginBody("demo", "demo1234"));
    ASSERT_EQ(backup.hr, 0);
    const std::string token = devtest::ParseJson(backup.body)["data"]["token"].asString();
    EXPECT_TRUE(dev->State().FindSession(token).has_value());

    dev->SetRefusing(devserver::kSiteApi, false);
    // Listening again takes the same port it held while refusing.
    EXPECT_EQ(dev->Port(devserver::kSiteApi), port);
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathLogin), LoginBody("demo", "demo1234")).hr,
              0);
    const auto logins = dev->Log().To(devserver::kPathLogin);
    // The log holds the backup's log-in first, then the primary's; the refused attempt is not in
    // it.
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].request.site, devserver::kSiteBackup);
    EXPECT_EQ(logins[1].request.site, devserver::kSiteApi);
}

}  // namespace
