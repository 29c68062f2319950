/*
 * Turns fixed paths into full service addresses. The API builders append a path to
 * GetApiBaseUrl(). The site builders join a scheme, a host field of GetServiceSettings() and a
 * path through Site. Nothing is cached, so each call reflects the current g_strApiHost or
 * settings, and a caller that keeps a returned string keeps the host of that moment. The updater
 * file and folder names are returned as they are, with no host.
 */
#include "service/api_urls.h"

#include "common/service_settings.h"
#include "common/user_state.h"

namespace {

SOUI::SStringW Api(const wchar_t* path) {
    return GetApiBaseUrl() + path;
}

// Plain concatenation with no separator added: the scheme brings its "//" and the path brings its
// own leading "/". An empty path, as in GetSecondSiteUrl, therefore gives only the scheme and
// host.
SOUI::SStringW Site(const wchar_t* scheme, const std::wstring& host, const wchar_t* path) {
    SOUI::SStringW url(scheme);
    url += host;
    url += path;
    return url;
}

}  // namespace

SOUI::SStringW GetApiBaseUrl() {
    return SOUI::SStringW(L"http://") + g_strApiHost;
}

SOUI::SStringW GetApiUrlUserLogin() {
    return Api(L"/api/user/login");
}
SOUI::SStringW GetApiUrlAreasList() {
    return Api(L"/api/areas/areas-list");
}
SOUI::SStringW GetApiUrlDynamicServer() {
    return Api(L"/api/server/dynamic-server");
}
SOUI::SStringW GetApiUrlConnectingCheck() {
    return Api(L"/api/connecting/check");
}
SOUI::SStringW GetApiUrlConnecting() {
    return Api(L"/api/connecting/connecting");
}
SOUI::SStringW GetApiUrlConnectingStop() {
    return Api(L"/api/connecting/stop");
}
SOUI::SStringW GetApiUrlUserLogout() {
    return Api(L"/api/user/logout");
}
SOUI::SStringW GetApiUrlNotice() {
    return Api(L"/api/notice/notice");
}
SOUI::SStringW GetApiUrlProducts() {
    return Api(L"/api/product/products");
}
SOUI::SStringW GetApiUrlUserRegister() {
    return Api(L"/api/user/register");
}
SOUI::SStringW GetApiUrlSendCode() {
    return Api(L"/api/sms/send-code");
}
SOUI::SStringW GetApiUrlRetrievePassword() {
    return Api(L"/api/user/retrieve-password");
}
SOUI::SStringW GetApiUrlBindPhone() {
    return Api(L"/api/user/bind-phone");
}
SOUI::SStringW GetApiUrlConnectingOffline() {
    return Api(L"/api/connecting/offline");
}
SOUI::SStringW GetApiUrlUserInfo() {
    return Api(L"/api/user/user-info");
}
SOUI::SStringW GetApiUrlCouponCanUse() {
    return Api(L"/api/coupon/coupon-can-use");
}
SOUI::SStringW GetApiUrlOrderInfo() {
    return Api(L"/api/order/order-info");
}
SOUI::SStringW GetApiUrlOrderList() {
    return Api(L"/api/order/order-list");
}
SOUI::SStringW GetApiUrlPayCardRecharge() {
    return Api(L"/api/pay-card/recharge");
}
SOUI::SStringW GetApiUrlErrorReport() {
    return Api(L"/api/error/error-report");
}

SOUI::SStringW GetApiUrlEditServerUser() {
    return Api(L"/api/user/edit-server-user");
}
SOUI::SStringW GetApiUrlLoginSwitchConfig() {
    return Api(L"/api/user/login-switch-config");
}
SOUI::SStringW GetApiUrlNoticeIndex() {
    return Api(L"/api/notice/index");
}
SOUI::SStringW GetApiUrlNoticeAd() {
    return Api(L"/api/notice/ad");
}
SOUI::SStringW GetApiUrlGameConfigList2() {
    return Api(L"/api/game/config-list2");
}
SOUI::SStringW GetApiUrlGameSubmit() {
    return Api(L"/api/game/submit");
}
SOUI::SStringW GetApiUrlConnectingError() {
    return Api(L"/api/connecting/error");
}
SOUI::SStringW GetApiUrlReportSubmitRate() {
    return Api(L"/api/report/submit-rate");
}
SOUI::SStringW GetApiUrlCheckInviteCode() {
    return Api(L"/api/passport/check-invite-code");
}
SOUI::SStringW GetApiUrlRetrievePasswordByCode() {
    return Api(L"/api/act/retrieve-password-by-code");
}
SOUI::SStringW GetApiUrlPayCards() {
    return Api(L"/api/user/pay-cards");
}
SOUI::SStringW GetApiUrlInvite() {
    return Api(L"/api/user/invite");
}
SOUI::SStringW GetApiUrlInviteUrl() {
    return Api(L"/api/user/invite-url");
}
SOUI::SStringW GetApiUrlResetPassword() {
    return Api(L"/api/passport/reset-password");
}
SOUI::SStringW GetApiUrlLoginLogLog() {
    return Api(L"/api/act/login-log-log");
}
SOUI::SStringW GetApiUrlLastLoginIp() {
    return Api(L"/api/act/last-login-ip");
}
SOUI::SStringW GetApiUrlUserIp() {
    return Api(L"/api/widget/user-ip");
}

// These are a file name and a folder name, not addresses, so no scheme or host is added.
SOUI::SStringW GetUpdaterFileName() {
    return L"update.exe";
}
SOUI::SStringW GetUpdateTempDirName() {
    return L"autoTemp";
}
// The scheme is fixed per builder rather than read from settings: the two web-site pages use
// https, while the payment, second-site, log and chat addresses below use http.
SOUI::SStringW GetDownloadPageUrl() {
    return Site(L"https://", GetServiceSettings().siteHost, L"/download");
}
SOUI::SStringW GetHelpPageUrl() {
    return Site(L"https://", GetServiceSettings().siteHost, L"/help");
}
SOUI::SStringW GetPayPageUrl() {
    return Site(L"http://", GetServiceSettings().payHost, L"/pay/");
}
SOUI::SStringW GetPayIndexUrl() {
    return Site(L"http://", GetServiceSettings().secondPayHost, L"/pay/index");
}
SOUI::SStringW GetSecondSiteUrl() {
    return Site(L"http://", GetServiceSettings().secondSiteHost, L"");
}
SOUI::SStringW GetHelpArticleUrl() {
    return Site(L"http://", GetServiceSettings().secondSiteHost, L"/help/article/4.html");
}
SOUI::SStringW GetLogEndpointUrl() {
    return Site(L"http://", GetServiceSettings().logHost, L"/log/?type=");
}
SOUI::SStringW GetServiceChatLink() {
    // One reference to the settings is taken so that the chat host and path come from the same
    // object.
    const ServiceSettings& settings = GetServiceSettings();
    SOUI::SStringW url = Site(L"http://", settings.chatHost, L"/");
    url += settings.chatPath;
    url += L"?_type=wpa&qidian=true";
    return url;
}
