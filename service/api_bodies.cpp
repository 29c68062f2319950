#include "service/api_bodies.h"

#include "common/scrambler_keys.h"
#include "service/form_body.h"
#include "service/text_chain.h"
#include "service/text_time.h"

using SOUI::SStringW;

namespace {

// Scrambles the text with the field key through EncodeParamW; CFormBody then percent-encodes the
// result, which leaves its hexadecimal unchanged.
SStringW Enc(const SStringW& text) {
    return EncodeParamW(text.str(), FieldKey());
}

}  // namespace

// The password goes in as passed because it is already scrambled, while the fixed device_type "4"
// is scrambled like the user's values.
std::string LoginBody(const SStringW& userName, const SStringW& passwordParam,
                      const SStringW& machineId, const SStringW& appVersion) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", passwordParam)
        .Add("device", Enc(machineId))
        .Add("app_version", Enc(appVersion))
        .Add("device_type", Enc(L"4"))
        .Bytes();
}

std::string AreasListBody(const SStringW& token) {
    return CFormBody().Add("token", token).Bytes();
}

// The page number is turned into decimal text before scrambling, so page 2 is sent as Enc("2");
// the token is not scrambled.
std::string DynamicServerBody(const SStringW& provinceId, const SStringW& cityId,
                              const SStringW& token, int page) {
    return CFormBody()
        .Add("device_type", Enc(L"PC"))
        .Add("province_id", Enc(provinceId))
        .Add("city_id", Enc(cityId))
        .Add("token", token)
        .Add("page", Enc(SStringW(std::to_wstring(page))))
        .Bytes();
}

std::string ConnectingCheckBody(const SStringW& userName, const SStringW& passwordParam,
                                const SStringW& token, const SStringW& machineId) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", passwordParam)
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Bytes();
}

// The place names are escaped with EscapeUnicode instead of being scrambled, and proxy_mode is
// sent as given; only username, server_id, connect_ip and mask are scrambled.
std::string ConnectingBody(const SStringW& userName, const SStringW& passwordParam,
                           const SStringW& serverId, const SStringW& connectIp,
                           const SStringW& proxyMode, const SStringW& region, const SStringW& city,
                           const SStringW& isp, const SStringW& machineId, const SStringW& token) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", passwordParam)
        .Add("server_id", Enc(serverId))
        .Add("connect_ip", Enc(connectIp))
        .Add("proxy_mode", proxyMode)
        .Add("region", EscapeUnicode(region))
        .Add("city", EscapeUnicode(city))
        .Add("isp", EscapeUnicode(isp))
        .Add("mask", Enc(machineId))
        .Add("token", token)
        .Bytes();
}

// connecting_id is always sent, with an empty value.
std::string ConnectingStopBody(const SStringW& userName, const SStringW& passwordParam,
                               const SStringW& machineId, const SStringW& token) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", passwordParam)
        .Add("connecting_id", L"")
        .Add("mask", Enc(machineId))
        .Add("token", token)
        .Bytes();
}

std::string LogoutBody(const SStringW& userName, const SStringW& passwordParam,
                       const SStringW& token, const SStringW& machineId,
                       const SStringW& appVersion) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", passwordParam)
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Add("app_version", Enc(appVersion))
        .Bytes();
}

// Unlike most builders, this one adds the machine identity without scrambling it.
std::string NoticeBody(const SStringW& token, const SStringW& machineId) {
    return CFormBody().Add("token", token).Add("mask", machineId).Bytes();
}

std::string ProductsBody(const SStringW& token) {
    return CFormBody().Add("token", token).Bytes();
}

std::string SendCodeBody(const SStringW& phone, const SStringW& token, const SStringW& machineId) {
    return CFormBody()
        .Add("phone", Enc(phone))
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Bytes();
}

std::string SendCodeUserBody(const SStringW& phone, const SStringW& machineId,
                             const SStringW& token) {
    return CFormBody()
        .Add("phone", Enc(phone))
        .Add("mask", Enc(machineId))
        .Add("token", token)
        .Bytes();
}

// Both passwords are scrambled here, unlike the log-in builders that take an already scrambled
// `passwordParam`; every value except the token goes through Enc.
std::string RegisterBody(const SStringW& userName, const SStringW& password,
                         const SStringW& password2, const SStringW& phone,
                         const SStringW& machineId, const SStringW& token, const SStringW& code) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("password", Enc(password))
        .Add("password2", Enc(password2))
        .Add("phone", Enc(phone))
        .Add("mask", Enc(machineId))
        .Add("token", token)
        .Add("code", Enc(code))
        .Bytes();
}

std::string RetrievePasswordBody(const SStringW& phone, const SStringW& newPassword,
                                 const SStringW& code, const SStringW& machineId,
                                 const SStringW& token) {
    return CFormBody()
        .Add("phone", Enc(phone))
        .Add("password", Enc(newPassword))
        .Add("code", Enc(code))
        .Add("mask", Enc(machineId))
        .Add("token", token)
        .Bytes();
}

std::string BindPhoneBody(const SStringW& userName, const SStringW& phone, const SStringW& password,
                          const SStringW& token, const SStringW& machineId) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("phone", Enc(phone))
        .Add("password", Enc(password))
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Bytes();
}

// Every value except the token is scrambled, including the mask and the verification code.
std::string ConnectingOfflineBody(const SStringW& phone, const SStringW& token,
                                  const SStringW& machineId, const SStringW& code,
                                  const SStringW& clientId) {
    return CFormBody()
        .Add("phone", Enc(phone))
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Add("code", Enc(code))
        .Add("client_id", Enc(clientId))
        .Bytes();
}

std::string UserInfoBody(const SStringW& token, const SStringW& userName) {
    return CFormBody().Add("token", token).Add("username", Enc(userName)).Bytes();
}

std::string CouponCanUseBody(const SStringW& token, const SStringW& userName,
                             const SStringW& coupon, const SStringW& productId) {
    return CFormBody()
        .Add("token", token)
        .Add("username", Enc(userName))
        .Add("coupon", Enc(coupon))
        .Add("product_id", Enc(productId))
        .Bytes();
}

// No value is scrambled; format is fixed to "URL", and size and margin are always present with
// empty values.
std::string PayOrderBody(const SStringW& token, const SStringW& userId, const SStringW& productId,
                         const SStringW& payType, const SStringW& coupon) {
    return CFormBody()
        .Add("token", token)
        .Add("user_id", userId)
        .Add("product_id", productId)
        .Add("format", L"URL")
        .Add("pay_type", payType)
        .Add("size", L"")
        .Add("margin", L"")
        .Add("coupon", coupon)
        .Bytes();
}

std::string OrderInfoBody(const SStringW& tradeNo, const SStringW& token,
                          const SStringW& userName) {
    return CFormBody()
        .Add("trade_no", Enc(tradeNo))
        .Add("token", token)
        .Add("username", Enc(userName))
        .Bytes();
}

std::string OrderListBody(const SStringW& userName, const SStringW& token,
                          const SStringW& machineId) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("token", token)
        .Add("mask", Enc(machineId))
        .Bytes();
}

// The card text is scrambled, but the machine identity goes in as given.
std::string PayCardRechargeBody(const SStringW& userName, const SStringW& cardText,
                                const SStringW& token, const SStringW& machineId) {
    return CFormBody()
        .Add("username", Enc(userName))
        .Add("sn_pass", Enc(cardText))
        .Add("token", token)
        .Add("mask", machineId)
        .Bytes();
}
