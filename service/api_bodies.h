// The form bodies of the API requests, one builder per request, each with its keys in the
// order the service expects. Values marked "scrambled" go out scrambled with the field key
// (EncodeParamW: upper-case hexadecimal); the others as given. Every value is percent-encoded
// (CFormBody), which leaves the hexadecimal values as they are.
//
//   ApiPost(GetApiUrlAreasList(), reply, error, AreasListBody(g_strToken));
//
// `passwordParam` is the log-in password already scrambled with the field key (the
// controller's m_strPasswordParam); it is sent as it is.
#pragma once

#include <string>

#include "kit/sstring.h"

// /api/user/login: username, password, device, app_version, device_type ("4"); all but
// password scrambled here.
std::string LoginBody(const SOUI::SStringW& userName, const SOUI::SStringW& passwordParam,
                      const SOUI::SStringW& machineId, const SOUI::SStringW& appVersion);

// /api/areas/areas-list: token.
std::string AreasListBody(const SOUI::SStringW& token);

// /api/server/dynamic-server: device_type ("PC"), province_id, city_id (scrambled), token,
// page (decimal, scrambled).
std::string DynamicServerBody(const SOUI::SStringW& provinceId, const SOUI::SStringW& cityId,
                              const SOUI::SStringW& token, int page);

// /api/connecting/check: username (scrambled), password, token, mask (scrambled).
std::string ConnectingCheckBody(const SOUI::SStringW& userName, const SOUI::SStringW& passwordParam,
                                const SOUI::SStringW& token, const SOUI::SStringW& machineId);

// /api/connecting/connecting: username, password, server_id, connect_ip, proxy_mode, region,
// city, isp, mask, token. username, server_id, connect_ip and mask scrambled; proxy_mode as
// given; region, city and isp as "\u" escapes (EscapeUnicode).
std::string ConnectingBody(const SOUI::SStringW& userName, const SOUI::SStringW& passwordParam,
                           const SOUI::SStringW& serverId, const SOUI::SStringW& connectIp,
                           const SOUI::SStringW& proxyMode, const SOUI::SStringW& region,
                           const SOUI::SStringW& city, const SOUI::SStringW& isp,
                           const SOUI::SStringW& machineId, const SOUI::SStringW& token);

// /api/connecting/stop: username (scrambled), password, connecting_id (empty), mask
// (scrambled), token.
std::string ConnectingStopBody(const SOUI::SStringW& userName, const SOUI::SStringW& passwordParam,
                               const SOUI::SStringW& machineId, const SOUI::SStringW& token);

// /api/user/logout: username (scrambled), password, token, mask and app_version (scrambled).
std::string LogoutBody(const SOUI::SStringW& userName, const SOUI::SStringW& passwordParam,
                       const SOUI::SStringW& token, const SOUI::SStringW& machineId,
                       const SOUI::SStringW& appVersion);

// /api/notice/notice: token, mask (the machine identity, not scrambled).
std::string NoticeBody(const SOUI::SStringW& token, const SOUI::SStringW& machineId);

// /api/product/products: token.
std::string ProductsBody(const SOUI::SStringW& token);

// /api/sms/send-code from the registration page and the information window: phone
// (scrambled), token, mask (scrambled).
std::string SendCodeBody(const SOUI::SStringW& phone, const SOUI::SStringW& token,
                         const SOUI::SStringW& machineId);

// /api/sms/send-code from the password-recovery page and the member centre: phone, mask
// (both scrambled), token.
std::string SendCodeUserBody(const SOUI::SStringW& phone, const SOUI::SStringW& machineId,
                             const SOUI::SStringW& token);

// /api/user/register: username, password, password2, phone, mask (scrambled), token, code
// (scrambled).
std::string RegisterBody(const SOUI::SStringW& userName, const SOUI::SStringW& password,
                         const SOUI::SStringW& password2, const SOUI::SStringW& phone,
                         const SOUI::SStringW& machineId, const SOUI::SStringW& token,
                         const SOUI::SStringW& code);

// /api/user/retrieve-password: phone, password, code, mask (scrambled), token.
std::string RetrievePasswordBody(const SOUI::SStringW& phone, const SOUI::SStringW& newPassword,
                                 const SOUI::SStringW& code, const SOUI::SStringW& machineId,
                                 const SOUI::SStringW& token);

// /api/user/bind-phone: username, phone, password (scrambled), token, mask (scrambled).
std::string BindPhoneBody(const SOUI::SStringW& userName, const SOUI::SStringW& phone,
                          const SOUI::SStringW& password, const SOUI::SStringW& token,
                          const SOUI::SStringW& machineId);

// /api/connecting/offline: phone (scrambled), token, mask, code, client_id (scrambled).
std::string ConnectingOfflineBody(const SOUI::SStringW& phone, const SOUI::SStringW& token,
                                  const SOUI::SStringW& machineId, const SOUI::SStringW& code,
                                  const SOUI::SStringW& clientId);

// /api/user/user-info: token, username (scrambled).
std::string UserInfoBody(const SOUI::SStringW& token, const SOUI::SStringW& userName);

// /api/coupon/coupon-can-use: token, username, coupon, product_id (scrambled).
std::string CouponCanUseBody(const SOUI::SStringW& token, const SOUI::SStringW& userName,
                             const SOUI::SStringW& coupon, const SOUI::SStringW& productId);

// The payment site's "/pay/": token, user_id, product_id, format ("URL"), pay_type ("alipay"
// or "wxpay"), size and margin (empty), coupon; nothing scrambled.
std::string PayOrderBody(const SOUI::SStringW& token, const SOUI::SStringW& userId,
                         const SOUI::SStringW& productId, const SOUI::SStringW& payType,
                         const SOUI::SStringW& coupon);

// /api/order/order-info: trade_no (scrambled), token, username (scrambled).
std::string OrderInfoBody(const SOUI::SStringW& tradeNo, const SOUI::SStringW& token,
                          const SOUI::SStringW& userName);

// /api/order/order-list: username (scrambled), token, mask (scrambled).
std::string OrderListBody(const SOUI::SStringW& userName, const SOUI::SStringW& token,
                          const SOUI::SStringW& machineId);

// /api/pay-card/recharge: username, sn_pass (the card text, untrimmed; scrambled), token,
// mask (the machine identity, not scrambled).
std::string PayCardRechargeBody(const SOUI::SStringW& userName, const SOUI::SStringW& cardText,
                                const SOUI::SStringW& token, const SOUI::SStringW& machineId);
