// Faults per path, the request log, the error report and the outside page.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "devserver/handlers/endpoints.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "support/devserver_fixture.h"
#include "tests/devserver/raw_client.h"

namespace {

using devserver::BodyFault;
using devserver::Fault;

// Each value is scrambled with XorHexEncode under FieldKey(), while the field names stay plain.
// The order of the fields here is the order the log test expects from Keys().
std::string DemoLogin() {
    const auto s = [](const std::string& t) { return XorHexEncode(FieldKey(), t); };
    return "username=" + s("demo") + "&password=" + s("demo1234") + "&device=" + s("m") +
           "&app_version=" + s("1.0.3.0") + "&device_type=" + s("4");
}

// Each SetFault on the path takes the place of the one before it, as the sequence of replies
// shows.
TEST(DevserverFaults, ScriptedRepliesPerPath) {
    testsupport::DevServer dev;
    const std::wstring url = dev.ApiUrl(devserver::kPathLogin);

    dev->SetFault(devserver::kPathLogin, Fault::Status(500));
    devtest::RawReply r = devtest::Post(url, DemoLogin());
    EXPECT_EQ(r.status, 500);
    // A status fault changes only the status code; the body still holds the handler's normal JSON.
    EXPECT_NE(r.body.find("\"code\":200"), std::string::npos);  // the handler still ran

    dev->SetFault(devserver::kPathLogin, Fault::Drop());
    // A dropped connection gives no HTTP reply at all, so Send fails and the check is on the
    // WinHTTP error number kept in code.
    EXPECT_EQ(devtest::Post(url, DemoLogin()).code, plat::kHttpConnectionError);

    dev->SetFault(devserver::kPathLogin, Fault::Body(BodyFault::kMalformedJson));
    r = devtest::Post(url, DemoLogin());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(devtest::ParseJson(r.body).isNull());
    // The malformed body still begins like JSON, so a client cannot reject it by its first byte.
    EXPECT_EQ(r.body.front(), '{');

    dev->SetFault(devserver::kPathLogin, Fault::Body(BodyFault::kZeroByte));
    r = devtest::Post(url, DemoLogin());
    // Everything before the zero byte is valid JSON with code 200, and everything after it equals
    // kAfterZeroByte.
    const size_t zero = r.body.find('\0');
    ASSERT_NE(zero, std::string::npos);
    EXPECT_EQ(devtest::ParseJson(r.body.substr(0, zero))["code"].asInt(), 200);
    EXPECT_EQ(r.body.substr(zero + 1), devserver::kAfterZeroByte);

    dev->SetFault(devserver::kPathLogin, Fault::Body(BodyFault::kInvalidUtf8));
    r = devtest::Post(url, DemoLogin());
    EXPECT_FALSE(plat::IsValidUtf8(r.body));
    EXPECT_NE(r.body.find(std::string("\"msg\":\"") + devserver::kInvalidUtf8Bytes),
              std::string::npos);

    // A Raw fault sends the given bytes exactly as they are, non-ASCII bytes included.
    dev->SetFault(devserver::kPathLogin, Fault::Raw("{\"code\":200,\"msg\":\"\xE4\xB8\xAD\"}"));
    EXPECT_EQ(devtest::Post(url, DemoLogin()).body, "{\"code\":200,\"msg\":\"\xE4\xB8\xAD\"}");

    dev->ClearFaults();
    EXPECT_EQ(devtest::Post(url, DemoLogin()).status, 200);
}

TEST(DevserverFaults, CountSiteAndOtherPaths) {
    testsupport::DevServer dev;
    Fault once = Fault::Status(503);
    // times = 1 makes the fault apply to one request only; the next login gets 200.
    once.times = 1;
    dev->SetFault(devserver::kPathLogin, once);
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathLogin), DemoLogin()).status, 503);
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathLogin), DemoLogin()).status, 200);

    Fault primaryOnly = Fault::Drop();
    // Limited to the API site, the drop does not affect the same path on the backup host.
    primaryOnly.site = devserver::kSiteApi;
    dev->SetFault(devserver::kPathLogin, primaryOnly);
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathLogin), DemoLogin()).code,
              plat::kHttpConnectionError);
    EXPECT_EQ(
        devtest::Post(L"http://" + dev.BackupHostW() + L"/api/user/login", DemoLogin()).status,
        200);
    // A fault of one path leaves the others alone; unknown paths and methods answer 404/405.
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathErrorReport), "error_code=1").status, 200);
    EXPECT_EQ(devtest::Post(dev.ApiUrl("/api/none"), "").status, 404);
    dev->ClearFault(devserver::kPathLogin);
    // The GET is made only after the fault is cleared, so the 405 comes from the method check and
    // not from a leftover drop.
    EXPECT_EQ(devtest::Get(dev.ApiUrl(devserver::kPathLogin)).status, 405);
}

TEST(DevserverFaults, DelayFollowsTheTimeScale) {
    testsupport::DevServer dev;
    // At scale 0.01, a delay of 20000 becomes 200 ms of real time. The scale is set back to 0 as
    // soon as the time is taken.
    plat::SetTimeScale(0.01);
    dev->SetFault(devserver::kPathLogin, Fault::Delay(20000));  // 200 ms real
    const auto start = std::chrono::steady_clock::now();
    const devtest::RawReply r = devtest::Post(dev.ApiUrl(devserver::kPathLogin), DemoLogin());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    plat::SetTimeScale(0);
    EXPECT_EQ(r.status, 200);
    // 190 leaves a little slack for timer rounding below 200; 5000 only rules out an unscaled
    // delay.
    EXPECT_GE(ms, 190);
    EXPECT_LT(ms, 5000);
}

TEST(DevserverLog, RecordsRequestsWithUnscrambledFields) {
    testsupport::DevServer dev;
    devtest::Post(dev.ApiUrl(devserver::kPathLogin), DemoLogin());
    // The test waits up to 5 s for the log entry, without assuming it is there the moment the
    // reply arrives.
    ASSERT_TRUE(dev->Log().WaitFor(devserver::kPathLogin, 1, std::chrono::seconds(5)));
    const auto logins = dev->Log().To(devserver::kPathLogin);
    ASSERT_EQ(logins.size(), 1u);
    const devserver::LoggedRequest& req = logins[0];
    EXPECT_EQ(req.request.method, "POST");
    EXPECT_EQ(req.request.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.form.Keys(), (std::vector<std::string>{"username", "password", "device",
                                                         "app_version", "device_type"}));
    EXPECT_EQ(dev->UnscrambledField(req, "username"), "demo");
    EXPECT_EQ(dev->UnscrambledField(req, "device_type"), "4");
    // Text that is not hex unscrambles to "" instead of failing.
    EXPECT_EQ(dev->Unscramble("not hex"), "");
    dev->Log().Clear();
    EXPECT_TRUE(dev->Log().All().empty());
}

// error_msg holds its own '&', '=' and non-ASCII characters. The expected errorMsg keeps
// "a=1&b=2", so the body is not split at every '&'.
TEST(DevserverErrorReport, ReadByTheKnownKeyOrder) {
    testsupport::DevServer dev;
    const std::string user = XorHexEncode(FieldKey(), "demo");
    const std::string body = "username=" + user +
                             "&error_code=134&error_msg=http://h/api?a=1&b=2 states ：500"
                             "&memo=&app_version=1.0.3.0&token=&mask=00ff";
    EXPECT_EQ(devtest::Post(dev.ApiUrl(devserver::kPathErrorReport), body).status, 200);
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].username, "demo");
    // Both the decoded name and the field exactly as sent are kept.
    EXPECT_EQ(reports[0].usernameField, user);
    EXPECT_EQ(reports[0].errorCode, 134);
    EXPECT_EQ(reports[0].errorMsg, "http://h/api?a=1&b=2 states ：500");
    EXPECT_EQ(reports[0].memo, "");
    EXPECT_EQ(reports[0].appVersion, "1.0.3.0");
    EXPECT_EQ(reports[0].token, "");
    EXPECT_EQ(reports[0].mask, "00ff");
}

TEST(DevserverWeb, WhatIsMyIpPage) {
    testsupport::DevServer dev;
    const devtest::RawReply page = devtest::Get(dev.PublicIpUrlW());
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "当前 IP：203.0.113.77  来自于：中国 广东 深圳 电信\n");

    devserver::DataSet data = testsupport::DemoDataSet();
    data.public_ip = {"", "美国"};
    testsupport::DevServer own(data);
    EXPECT_EQ(devtest::Get(own.PublicIpUrlW()).body, "当前 IP：127.0.0.1  来自于：美国\n");
}

// The fixture writes an ini with the server's hosts and keys. GetServiceSettings returning the
// same apiHost shows that these settings are also the ones in effect for the process.
TEST(DevserverSettings, ServiceIniPointsAtTheServer) {
    testsupport::DevServer dev;
    const ServiceSettings read = LoadServiceSettings(plat::fs::Path(dev.iniPath()));
    EXPECT_EQ(read.apiHost, dev.ApiHostW());
    EXPECT_EQ(read.backupHost, dev.BackupHostW());
    EXPECT_EQ(read.publicIpUrl, dev.PublicIpUrlW());
    EXPECT_EQ(read.fieldKey, dev.settings().fieldKey);
    EXPECT_EQ(read.l2tpPreSharedKey, dev.settings().l2tpPreSharedKey);
    EXPECT_EQ(GetServiceSettings().apiHost, dev.ApiHostW());
}

}  // namespace
