// One parser per reply shape of the service API. Every reply is a JSON object {"code", "msg",
// "data"}; "code" 200 is success, and "msg" is the service's message on success and failure.
//
//   std::wstring reply;
//   if (ApiPost(GetApiUrlCouponCanUse(), reply, error, body) &&
//       ParseCouponReply(ReplyBytes(reply), msg, amount)) ...
//
// Each parser takes the reply as its UTF-8 bytes (ReplyBytes of the text ApiPost gives), the
// message out, and its outputs, and returns true only for a readable reply with code 200
// (the exceptions are said below). Common rules:
//   - Lists are emptied (and the check-online code set to 0) before the reply is looked at.
//   - An unreadable reply gives false and changes nothing else, the message included: text that
//     is not JSON, a root that is no object, a "code" that is missing or not a number (a number
//     or a text of digits), a "data" (or "order", "order_list", "servers", list element) of
//     another JSON type than the parser walks, or a notice date that does not parse.
//   - Otherwise "msg", when present, goes to the message whatever the code.
//   - A member counts as present when it exists and is not null. Texts are read with
//     JsonValueToWString and numbers with JsonValueToInt, each into a fresh value (a value of
//     another kind gives "" or 0).
// The parsers keep no state and may run on any thread; two of them write g_strExpireTime.
#pragma once

#include <string>
#include <vector>

#include "kit/sstring.h"
#include "service/api_records.h"
#include "service/notice_info.h"
#include "service/proxy_node.h"

// The reply text of ApiPost as the bytes the parsers read (UTF-8).
std::string ReplyBytes(const std::wstring& reply);
// The reply from its first "{" (replies that may carry bytes before the object); "" when it has
// none.
std::string FromFirstBrace(const std::string& reply);

// "/api/sms/send-code" (registration page, information window), "/api/user/register",
// "/api/user/retrieve-password". Reads "data" whatever the code: its "code", unscrambled with
// the field key, becomes the code text ("" when "data" has no "code"; unchanged without
// "data").
bool ParseVerifyCodeReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& code);

// "/api/sms/send-code" (password recovery, member centre). Reads "data" whatever the code:
// "userId" as "%d" text, "username", and "code" unscrambled, each only when present.
bool ParseVerifyCodeUserReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& code,
                              SOUI::SStringW& userId, SOUI::SStringW& userName);

// "/api/product/products": "data" is an array of plans. False without "data".
bool ParseProductsReply(const std::string& reply, SOUI::SStringW& msg,
                        std::vector<ProductInfo>& products);

// "/api/order/order-info": "expire_time" into g_strExpireTime, "order"."status" into the
// status text, each when present. False without "data".
bool ParseOrderInfoReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& status);

// "/api/order/order-list": with "data"."order_list", its number of entries goes to count and
// every entry to allOrders, status "0" or "2" also to unpaidOrders, "1" to paidOrders. Without
// "order_list" the count is not written and the result is true. False without "data".
bool ParseOrderListReply(const std::string& reply, SOUI::SStringW& msg, int& count,
                         std::vector<OrderInfo>& unpaidOrders, std::vector<OrderInfo>& paidOrders,
                         std::vector<OrderInfo>& allOrders);

// "/api/areas/areas-list": "data" is an array of areas; LevelType "1" to provinces (the
// province "全部线路" also adds the city {"0", "0", "全部线路", "2"}), "2" to cities, others
// dropped. True without "data".
bool ParseAreasReply(const std::string& reply, SOUI::SStringW& msg,
                     std::vector<AreaInfo>& provinces, std::vector<AreaInfo>& cities);

// The payment site's "/pay/": "url" and "trade_no", each when present. True without "data".
bool ParsePayOrderReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& url,
                        SOUI::SStringW& tradeNo);

// "/api/user/user-info": "expire_time" into g_strExpireTime when present. True without "data".
bool ParseUserInfoReply(const std::string& reply, SOUI::SStringW& msg);

// "/api/coupon/coupon-can-use": "amount" as text when present. True without "data".
bool ParseCouponReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& amount);

// "/api/connecting/check": the code goes out as well (0 for an unreadable reply).
bool ParseCheckOnlineReply(const std::string& reply, SOUI::SStringW& msg, int& code);

// "/api/user/bind-phone", "/api/connecting/offline": the message only.
bool ParseBindPhoneReply(const std::string& reply, SOUI::SStringW& msg);

// "/api/connecting/connecting", "/api/connecting/stop", "/api/pay-card/recharge": the same.
bool ParseConnectReply(const std::string& reply, SOUI::SStringW& msg);

// "/api/widget/user-ip": reads "data" whatever the code: "ip" when present.
bool ParseUserIpReply(const std::string& reply, SOUI::SStringW& msg, SOUI::SStringW& ip);

// "/api/notice/notice": "id", "title", "start_at" and "end_at" (ParseDateTime), "content",
// "url", "num" into the notice, each when present; `type` is not touched. True without "data"
// (notice unchanged).
bool ParseNoticeReply(const std::string& reply, SOUI::SStringW& msg, NoticeInfo& notice);

// "/api/server/dynamic-server", the twin of the controller's node-list parse. Empties the list,
// then: false for an unreadable reply; false with the message when "msg" is present and the
// code is not 200; otherwise true (the message untouched), with "data"'s "count" (text),
// "pages" and "current_page" in g_nNodeCount, g_nNodePages and g_nNodeCurrentPage (each when
// present) and one node per element of "servers", in order (FillProxyNode). The addresses of
// every node are resolved, the names of the list looked up all at once within 1000 ms (a late
// one leaves the address empty). The nodes keep seq 0 and empty loss and latency texts.
bool ParseServerListReply(const std::string& reply, SOUI::SStringW& msg,
                          std::vector<ProxyNode>& nodes);

struct NodeResolveOptions;
// The same with another lookup or wait (tests, and inputs whose hosts must not be looked up).
bool ParseServerListReply(const std::string& reply, SOUI::SStringW& msg,
                          std::vector<ProxyNode>& nodes, const NodeResolveOptions& options);

namespace Json {
class Value;
}
// The node-list steps shared with the controller's parse: whether "data" is absent or an
// object whose "servers" is absent or an array of objects, and the store of its "count",
// "pages" and "current_page" (each when present) into the globals above.
bool HasNodeListShape(const Json::Value& data);
void StoreNodeListCounts(const Json::Value& data);
