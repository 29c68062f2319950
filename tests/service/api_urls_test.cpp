#include "service/api_urls.h"

#include <gtest/gtest.h>

#include <string>

#include "common/service_settings.h"
#include "common/user_state.h"
#include "service/error_reporter.h"
#include "tests/service/service_fixture.h"

namespace {

// Puts g_strApiHost and the settings back after each test.
class ApiUrls : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = g_strApiHost;
        m_settings = GetServiceSettings();
    }
    void TearDown() override {
        g_strApiHost = m_host;
        SetServiceSettings(m_settings);
    }

private:
    SOUI::SStringW m_host;
    ServiceSettings m_settings;
};

// Pairs a builder with the path expected after the host; builders take no argument, so the host
// can only come from g_strApiHost.
struct UrlCase {
    SOUI::SStringW (*builder)();
    const wchar_t* path;
};

TEST_F(ApiUrls, EveryEndpointIsTheHostFollowedByItsPath) {
    const UrlCase cases[] = {
        {GetApiUrlUserLogin, L"/api/user/login"},
        {GetApiUrlAreasList, L"/api/areas/areas-list"},
        {GetApiUrlDynamicServer, L"/api/server/dynamic-server"},
        {GetApiUrlConnectingCheck, L"/api/connecting/check"},
        {GetApiUrlConnecting, L"/api/connecting/connecting"},
        {GetApiUrlConnectingStop, L"/api/connecting/stop"},
        {GetApiUrlUserLogout, L"/api/user/logout"},
        {GetApiUrlNotice, L"/api/notice/notice"},
        {GetApiUrlProducts, L"/api/product/products"},
        {GetApiUrlUserRegister, L"/api/user/register"},
        {GetApiUrlSendCode, L"/api/sms/send-code"},
        {GetApiUrlRetrievePassword, L"/api/user/retrieve-password"},
        {GetApiUrlBindPhone, L"/api/user/bind-phone"},
        {GetApiUrlConnectingOffline, L"/api/connecting/offline"},
        {GetApiUrlUserInfo, L"/api/user/user-info"},
        {GetApiUrlCouponCanUse, L"/api/coupon/coupon-can-use"},
        {GetApiUrlOrderInfo, L"/api/order/order-info"},
        {GetApiUrlOrderList, L"/api/order/order-list"},
        {GetApiUrlPayCardRecharge, L"/api/pay-card/recharge"},
        {GetApiUrlErrorReport, L"/api/error/error-report"},
        {GetApiUrlEditServerUser, L"/api/user/edit-server-user"},
        {GetApiUrlLoginSwitchConfig, L"/api/user/login-switch-config"},
        {GetApiUrlNoticeIndex, L"/api/notice/index"},
        {GetApiUrlNoticeAd, L"/api/notice/ad"},
        {GetApiUrlGameConfigList2, L"/api/game/config-list2"},
        {GetApiUrlGameSubmit, L"/api/game/submit"},
        {GetApiUrlConnectingError, L"/api/connecting/error"},
        {GetApiUrlReportSubmitRate, L"/api/report/submit-rate"},
        {GetApiUrlCheckInviteCode, L"/api/passport/check-invite-code"},
        {GetApiUrlRetrievePasswordByCode, L"/api/act/retrieve-password-by-code"},
        {GetApiUrlPayCards, L"/api/user/pay-cards"},
        {GetApiUrlInvite, L"/api/user/invite"},
        {GetApiUrlInviteUrl, L"/api/user/invite-url"},
        {GetApiUrlResetPassword, L"/api/passport/reset-password"},
        {GetApiUrlLoginLogLog, L"/api/act/login-log-log"},
        {GetApiUrlLastLoginIp, L"/api/act/last-login-ip"},
        {GetApiUrlUserIp, L"/api/widget/user-ip"},
    };
    for (const wchar_t* host : {L"api.example.test", L"127.0.0.1:8123", L""}) {
        // Builders read g_strApiHost at each call, so this assignment changes every result below
        // without rebuilding anything.
        g_strApiHost = host;
        EXPECT_EQ(GetApiBaseUrl(), SOUI::SStringW(L"http://") + host);
        for (const UrlCase& c : cases) {
            // Puts the path in any failure message, so the failing builder among the many cases
            // can be told apart.
            SCOPED_TRACE(testing::Message() << std::wstring(c.path).c_str());
            EXPECT_EQ(c.builder().str(), std::wstring(L"http://") + host + c.path);
        }
    }
}

// Each host field gets a distinct value, so each expectation shows which field its getter reads.
TEST_F(ApiUrls, FixedAddressesComeFromTheSettings) {
    ServiceSettings settings = GetServiceSettings();
    settings.siteHost = L"site.test";
    settings.payHost = L"pay.test:81";
    settings.secondPayHost = L"pay2.test";
    settings.secondSiteHost = L"site2.test";
    settings.logHost = L"log.test";
    settings.chatHost = L"chat.test";
    settings.chatPath = L"abc123";
    // The getters below read the settings as set here; TearDown puts the saved ones back.
    SetServiceSettings(settings);

    // These two names come out fixed, whatever the host fields above are set to.
    EXPECT_EQ(GetUpdaterFileName(), L"update.exe");
    EXPECT_EQ(GetUpdateTempDirName(), L"autoTemp");
    EXPECT_EQ(GetDownloadPageUrl(), L"https://site.test/download");
    EXPECT_EQ(GetHelpPageUrl(), L"https://site.test/help");
    EXPECT_EQ(GetPayPageUrl(), L"http://pay.test:81/pay/");
    EXPECT_EQ(GetPayIndexUrl(), L"http://pay2.test/pay/index");
    EXPECT_EQ(GetSecondSiteUrl(), L"http://site2.test");
    EXPECT_EQ(GetHelpArticleUrl(), L"http://site2.test/help/article/4.html");
    EXPECT_EQ(GetLogEndpointUrl(), L"http://log.test/log/?type=");
    // chatPath goes between the host and a fixed query.
    EXPECT_EQ(GetServiceChatLink(), L"http://chat.test/abc123?_type=wpa&qidian=true");
}

using ApiUrlsWithServer = servicetest::ServiceTest;

// Uses ServiceTest for the devserver's main and backup hosts.
TEST_F(ApiUrlsWithServer, BackupSwitchMovesTheBuildersButNotAnExistingReporter) {
    // The reporter is got before the switch; after it, GetApiUrlNotice follows the backup host
    // while ReportUrl stays on the first one.
    CErrorReporter* reporter = CErrorReporter::GetInstance();
    const std::wstring first = dev.ApiHostW();
    g_strApiHost = dev.BackupHostW().c_str();
    EXPECT_EQ(GetApiUrlNotice().str(), L"http://" + dev.BackupHostW() + L"/api/notice/notice");
    EXPECT_EQ(reporter->ReportUrl().str(), L"http://" + first + L"/api/error/error-report");
}

}  // namespace
