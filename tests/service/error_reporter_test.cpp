/*
 * Tests CErrorReporter against the devserver, reading both the raw request log and the report the
 * devserver stored. GetInstance gives one reporter, which posts each report as a form of seven
 * keys to the error-report endpoint. The tests cover the order of the keys and empty values, the
 * masking of secrets, the report address fixed when the reporter is made, and a failing post that
 * is logged once and not reported again. They also cover the crash guard's pending dumps, which
 * are sent only once a reporter exists.
 */
#include "service/error_reporter.h"

#include <gtest/gtest.h>

#include <string>

#include "common/crash_guard.h"
#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "devserver/handlers/endpoints.h"
#include "platform/config.h"
#include "platform/fs.h"
#include "platform/logger.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "tests/service/service_fixture.h"

namespace {

using servicetest::ServiceTest;
using ErrorReporter = ServiceTest;

TEST_F(ErrorReporter, BodyCarriesTheSevenKeysInOrder) {
    CErrorReporter* reporter = CErrorReporter::GetInstance();
    ASSERT_NE(reporter, nullptr);
    // Each call gives the same pointer.
    EXPECT_EQ(reporter, CErrorReporter::GetInstance());
    // Report gives 1 here, and also when the server answers 500 in
    // FailedReportIsLoggedOnceAndNotReportedAgain, so the value does not show that the report was
    // accepted.
    EXPECT_EQ(reporter->Report(40, L"证书 & key=value  done", L"memo text"), 1);

    // The raw request keeps the key order, which the stored report does not.
    const auto requests = dev->Log().To(devserver::kPathErrorReport);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].form.Keys(),
              (std::vector<std::string>{"username", "error_code", "error_msg", "memo",
                                        "app_version", "token", "mask"}));
    // The form carries the name scrambled with the field key, while the stored report holds the
    // plain name, so the devserver decodes it.
    EXPECT_EQ(requests[0].Field("username"), XorHexEncode(FieldKey(), "demo"));
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].username, "demo");
    EXPECT_EQ(reports[0].errorCode, 40);
    // "&", "=" and the double space come back unchanged, because values are percent-encoded in the
    // body.
    EXPECT_EQ(plat::Utf8ToWide(reports[0].errorMsg), L"证书 & key=value  done");
    EXPECT_EQ(reports[0].memo, "memo text");
    EXPECT_EQ(reports[0].appVersion, "1.0.3.0");
    EXPECT_EQ(reports[0].token, "");  // g_strEmptyToken, also after a log-in
    EXPECT_EQ(reports[0].mask, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(reporter->AppVersion(), L"1.0.3.0");
}

TEST_F(ErrorReporter, EmptyValuesStillSendEveryKey) {
    g_strUserName = L"";
    // With the machine id emptied, "mask" is sent empty too.
    g_userInfo.strMachineId = L"";
    CErrorReporter::GetInstance()->Report(12, L"", L"");
    const auto requests = dev->Log().To(devserver::kPathErrorReport);
    ASSERT_EQ(requests.size(), 1u);
    // Every key still appears, in the same order, with nothing after its "=".
    EXPECT_EQ(requests[0].body(),
              "username=&error_code=12&error_msg=&memo=&app_version=1.0.3.0&token=&mask=");
}

TEST_F(ErrorReporter, SecretsInMessageAndMemoAreMasked) {
    // Secrets follow "token=", "password=" and "code=" in the message and memo.
    CErrorReporter::GetInstance()->Report(134, L"http://h/api?token=abc123&password=hunter22",
                                          L"code=654321");
    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    // Only the absence of the values and the presence of "***" are checked, not the exact masked
    // text.
    EXPECT_EQ(reports[0].errorMsg.find("abc123"), std::string::npos) << reports[0].errorMsg;
    EXPECT_EQ(reports[0].errorMsg.find("hunter22"), std::string::npos) << reports[0].errorMsg;
    EXPECT_NE(reports[0].errorMsg.find("***"), std::string::npos);
    EXPECT_EQ(reports[0].memo.find("654321"), std::string::npos) << reports[0].memo;
}

TEST_F(ErrorReporter, AddressIsFixedWhenTheReporterIsMade) {
    CErrorReporter* reporter = CErrorReporter::GetInstance();
    // A switch made after the reporter exists.
    g_strApiHost = dev.BackupHostW().c_str();  // the log-in's switch to the backup host
    EXPECT_EQ(std::wstring(reporter->ReportUrl().c_str()), dev.ApiUrl(devserver::kPathErrorReport));
    reporter->Report(50, L"online ", L"");
    const auto requests = dev->Log().To(devserver::kPathErrorReport);
    ASSERT_EQ(requests.size(), 1u);
    // The request still reaches the main API site.
    EXPECT_EQ(requests[0].request.site, devserver::kSiteApi);
}

TEST_F(ErrorReporter, FailedReportIsLoggedOnceAndNotReportedAgain) {
    // The endpoint now answers status 500.
    dev->SetFault(devserver::kPathErrorReport, devserver::Fault::Status(500));
    plat::LogCapture log;
    EXPECT_EQ(CErrorReporter::GetInstance()->Report(116, L"download", L""), 1);
    const auto records = log.Records();
    // One error record and one request: the failure is logged with the code and status, and no
    // retry or second report of the failure is posted.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, plat::LogLevel::kError);
    EXPECT_EQ(records[0].text, L"func log post error:116   states ：500");
    EXPECT_EQ(dev->Log().To(devserver::kPathErrorReport).size(), 1u);
}

TEST_F(ErrorReporter, SendsTheCrashReportsOfTheCrashGuard) {
    testsupport::TempDir program;
    plat::PlatformConfig config = plat::Config();
    const plat::PlatformConfig saved = config;
    // Puts the program folder in the temporary directory, so its "log" folder is under the test's
    // control.
    config.exePathOverride = program.file("brimla.exe");
    plat::SetConfig(config);
    plat::fs::CreateDirs(plat::fs::Path(program.file("log")));
    const std::string dump = "v1.0.3.0-20240101-101010-42-43.dmp";
    plat::fs::WriteAll(plat::fs::Path(program.file("log/" + dump)), "dump");
    // The empty ".pending" file beside the dump marks it as not yet sent.
    plat::fs::WriteAll(plat::fs::Path(program.file("log/" + dump + ".pending")), "");

    // Before any reporter exists nothing is sent and the marker stays.
    EXPECT_EQ(ReportPendingCrashes(), 0);  // no reporter yet: no hook
    CErrorReporter::GetInstance();
    EXPECT_EQ(ReportPendingCrashes(), 1);
    // The second call sends nothing, as the first one took the marker away.
    EXPECT_EQ(ReportPendingCrashes(), 0);  // reported once
    CErrorReporter::DestroyInstance();
    plat::SetConfig(saved);

    const auto reports = dev->State().ErrorReports();
    ASSERT_EQ(reports.size(), 1u);
    // A crash report carries code 10, the dump's file name alone as its message, and an empty
    // memo.
    EXPECT_EQ(reports[0].errorCode, 10);
    EXPECT_EQ(reports[0].errorMsg, dump);
    EXPECT_EQ(reports[0].memo, "");
}

}  // namespace
