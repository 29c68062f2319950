// Addresses of the service: the API endpoints ("http://" + g_strApiHost + path) and the fixed
// addresses of the web site, the payment site, the log collector and the chat service (hosts
// from the deployment's settings, service.ini [HOST]).
//
//   ApiPost(GetApiUrlNotice(), reply, error, NoticeBody(g_strToken, machineId));
//
// Every API builder reads g_strApiHost when it is called, so after the log-in's switch to the
// backup host the builders give backup addresses. No builder checks the host.
#pragma once

#include "kit/sstring.h"

// "http://" + g_strApiHost, no slash at the end.
SOUI::SStringW GetApiBaseUrl();

// Endpoints the client posts to.
SOUI::SStringW GetApiUrlUserLogin();          // /api/user/login
SOUI::SStringW GetApiUrlAreasList();          // /api/areas/areas-list
SOUI::SStringW GetApiUrlDynamicServer();      // /api/server/dynamic-server
SOUI::SStringW GetApiUrlConnectingCheck();    // /api/connecting/check
SOUI::SStringW GetApiUrlConnecting();         // /api/connecting/connecting
SOUI::SStringW GetApiUrlConnectingStop();     // /api/connecting/stop
SOUI::SStringW GetApiUrlUserLogout();         // /api/user/logout
SOUI::SStringW GetApiUrlNotice();             // /api/notice/notice
SOUI::SStringW GetApiUrlProducts();           // /api/product/products
SOUI::SStringW GetApiUrlUserRegister();       // /api/user/register
SOUI::SStringW GetApiUrlSendCode();           // /api/sms/send-code
SOUI::SStringW GetApiUrlRetrievePassword();   // /api/user/retrieve-password
SOUI::SStringW GetApiUrlBindPhone();          // /api/user/bind-phone
SOUI::SStringW GetApiUrlConnectingOffline();  // /api/connecting/offline
SOUI::SStringW GetApiUrlUserInfo();           // /api/user/user-info
SOUI::SStringW GetApiUrlCouponCanUse();       // /api/coupon/coupon-can-use
SOUI::SStringW GetApiUrlOrderInfo();          // /api/order/order-info
SOUI::SStringW GetApiUrlOrderList();          // /api/order/order-list
SOUI::SStringW GetApiUrlPayCardRecharge();    // /api/pay-card/recharge
SOUI::SStringW GetApiUrlErrorReport();        // /api/error/error-report

// Endpoints offered for completeness; nothing posts to them.
SOUI::SStringW GetApiUrlEditServerUser();          // /api/user/edit-server-user
SOUI::SStringW GetApiUrlLoginSwitchConfig();       // /api/user/login-switch-config
SOUI::SStringW GetApiUrlNoticeIndex();             // /api/notice/index
SOUI::SStringW GetApiUrlNoticeAd();                // /api/notice/ad
SOUI::SStringW GetApiUrlGameConfigList2();         // /api/game/config-list2
SOUI::SStringW GetApiUrlGameSubmit();              // /api/game/submit
SOUI::SStringW GetApiUrlConnectingError();         // /api/connecting/error
SOUI::SStringW GetApiUrlReportSubmitRate();        // /api/report/submit-rate
SOUI::SStringW GetApiUrlCheckInviteCode();         // /api/passport/check-invite-code
SOUI::SStringW GetApiUrlRetrievePasswordByCode();  // /api/act/retrieve-password-by-code
SOUI::SStringW GetApiUrlPayCards();                // /api/user/pay-cards
SOUI::SStringW GetApiUrlInvite();                  // /api/user/invite
SOUI::SStringW GetApiUrlInviteUrl();               // /api/user/invite-url
SOUI::SStringW GetApiUrlResetPassword();           // /api/passport/reset-password
SOUI::SStringW GetApiUrlLoginLogLog();             // /api/act/login-log-log
SOUI::SStringW GetApiUrlLastLoginIp();             // /api/act/last-login-ip
SOUI::SStringW GetApiUrlUserIp();                  // /api/widget/user-ip

// Fixed names and addresses outside the API.
SOUI::SStringW GetUpdaterFileName();    // "update.exe"
SOUI::SStringW GetUpdateTempDirName();  // "autoTemp"
SOUI::SStringW GetDownloadPageUrl();    // "https://" + web site + "/download"
SOUI::SStringW GetHelpPageUrl();        // "https://" + web site + "/help"
SOUI::SStringW GetPayPageUrl();         // "http://" + payment site + "/pay/"
SOUI::SStringW GetPayIndexUrl();        // "http://" + second payment site + "/pay/index"
SOUI::SStringW GetSecondSiteUrl();      // "http://" + second web site
SOUI::SStringW GetHelpArticleUrl();     // "http://" + second web site + "/help/article/4.html"
SOUI::SStringW GetLogEndpointUrl();     // "http://" + log host + "/log/?type=" (type appended)
SOUI::SStringW
GetServiceChatLink();  // "http://" + chat host + "/" + path + "?_type=wpa&qidian=true"
