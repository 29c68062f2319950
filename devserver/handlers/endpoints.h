// The endpoint table. Each group of endpoints lives in a file of its own under handlers/ and
// registers itself here; a new group adds its Register function and one line to
// RegisterApiEndpoints or RegisterWebEndpoints.
#pragma once

#include "devserver/router.h"
#include "devserver/service_state.h"

namespace devserver {

inline constexpr char kPathLogin[] = "/api/user/login";
inline constexpr char kPathErrorReport[] = "/api/error/error-report";
inline constexpr char kPathPublicIp[] = "/";
inline constexpr char kPathLogout[] = "/api/user/logout";
inline constexpr char kPathAreasList[] = "/api/areas/areas-list";
inline constexpr char kPathDynamicServer[] = "/api/server/dynamic-server";
inline constexpr char kPathConnectingCheck[] = "/api/connecting/check";
inline constexpr char kPathConnecting[] = "/api/connecting/connecting";
inline constexpr char kPathConnectingStop[] = "/api/connecting/stop";
inline constexpr char kPathConnectingOffline[] = "/api/connecting/offline";
inline constexpr char kPathNotice[] = "/api/notice/notice";
inline constexpr char kPathProducts[] = "/api/product/products";
inline constexpr char kPathSendCode[] = "/api/sms/send-code";
inline constexpr char kPathRegister[] = "/api/user/register";
inline constexpr char kPathRetrievePassword[] = "/api/user/retrieve-password";
inline constexpr char kPathBindPhone[] = "/api/user/bind-phone";
inline constexpr char kPathUserInfo[] = "/api/user/user-info";
inline constexpr char kPathUserIp[] = "/api/widget/user-ip";
inline constexpr char kPathCouponCanUse[] = "/api/coupon/coupon-can-use";
inline constexpr char kPathOrderInfo[] = "/api/order/order-info";
inline constexpr char kPathOrderList[] = "/api/order/order-list";
inline constexpr char kPathPayCardRecharge[] = "/api/pay-card/recharge";
// The payment site (on the "web" listener).
inline constexpr char kPathPayOrder[] = "/pay/";
inline constexpr char kPathPayPage[] = "/pay/page";

// Every endpoint of the service API (the primary and the backup host serve the same).
void RegisterApiEndpoints(Router& router, ServiceState& state);
// The outside web pages (the what-is-my-IP page, the payment site).
void RegisterWebEndpoints(Router& router, ServiceState& state);

// Groups.
void RegisterUserEndpoints(Router& router, ServiceState& state);        // user_endpoints.cpp
void RegisterErrorReportEndpoint(Router& router, ServiceState& state);  // error_report.cpp
void RegisterPublicIpPage(Router& router, ServiceState& state);         // public_ip_page.cpp
void RegisterAccountEndpoints(Router& router, ServiceState& state);     // account_endpoints.cpp
void RegisterNodeEndpoints(Router& router, ServiceState& state);        // node_endpoints.cpp
void RegisterConnectingEndpoints(Router& router, ServiceState& state);  // connecting_endpoints.cpp
void RegisterNoticeEndpoint(Router& router, ServiceState& state);       // notice_endpoint.cpp
void RegisterShopEndpoints(Router& router, ServiceState& state);        // shop_endpoints.cpp
void RegisterPaySite(Router& router, ServiceState& state);              // pay_site.cpp

}  // namespace devserver
