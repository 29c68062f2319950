// The member centre's endpoints: /api/product/products, /api/coupon/coupon-can-use,
// /api/order/order-info, /api/order/order-list and /api/pay-card/recharge. Orders and
// accounts are those of the session's user only.
#include <json/json.h>

#include <cstdlib>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"
#include "devserver/product_json.h"

namespace devserver {
namespace {

// The session whose user the form's scrambled "username" names.
std::optional<Session> UserSession(const FormReader& form, const ServiceState& state) {
    // A missing or unscrambleable "username" compares unequal to the session's user, so it is
    // refused as not logged in.
    std::optional<Session> session = SessionFor(form, state);
    if (session && form.Scrambled("username") != session->username)
        return std::nullopt;
    return session;
}

// Both order-info and order-list use this shape for each order.
Json::Value OrderJson(const Order& o) {
    Json::Value item(Json::objectValue);
    item["id"] = o.id;
    item["trade_no"] = o.trade_no;
    item["create_time"] = o.create_time;
    item["total_amount"] = o.total_amount;
    item["status"] = o.status;
    return item;
}

HttpReply Products(const HttpRequest& request, const ServiceState& state) {
    if (!SessionFor(ReadForm(request, state), state))
        return NotLoggedIn();
    Json::Value list(Json::arrayValue);
    for (const Product& p : state.Data().products)
        list.append(ProductJson(p));
    return ServiceReply(200, "获取成功", list);
}

HttpReply CouponCanUse(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    if (!UserSession(form, state))
        return NotLoggedIn();
    std::vector<std::string> v;
    // On success v holds the coupon code at index 0 and the product id at index 1.
    if (!form.AllScrambled({"coupon", "product_id"}, &v))
        return BadRequest();
    const int productId = std::atoi(v[1].c_str());
    for (const Coupon& c : state.Data().coupons) {
        // The first coupon whose code and product match decides the answer; a used coupon is
        // reported before an expired one.
        if (c.code == v[0] && (c.product_id == 0 || c.product_id == productId)) {
            if (c.used)
                return BadRequest("优惠券已使用");
            if (c.expired)
                return BadRequest("优惠券已过期");
            Json::Value body(Json::objectValue);
            body["amount"] = c.amount;
            return ServiceReply(200, "优惠券可用", body);
        }
    }
    // Reached when no coupon matches both the code and the product.
    return BadRequest("优惠券不可用");
}

HttpReply OrderInfo(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = UserSession(form, state);
    if (!session)
        return NotLoggedIn();
    const std::optional<std::string> tradeNo = form.Scrambled("trade_no");
    if (!tradeNo)
        return BadRequest();
    DataSet data = state.Data();
    const Order* order = data.FindOrder(*tradeNo);
    const Account* account = data.FindAccount(session->username);
    // An order of another user gets the same 404 as an unknown one.
    if (!order || !account || order->username != session->username)
        return ServiceReply(404, "订单不存在");
    Json::Value body(Json::objectValue);
    body["expire_time"] = account->expire_time;
    body["order"] = OrderJson(*order);
    return ServiceReply(200, "获取成功", body);
}

HttpReply OrderList(const HttpRequest& request, const ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = UserSession(form, state);
    if (!session)
        return NotLoggedIn();
    // "mask" must be present and unscramble, but its value is not used.
    if (!form.Scrambled("mask"))
        return BadRequest();
    Json::Value list(Json::arrayValue);
    for (const Order& o : state.Data().orders) {
        if (o.username == session->username)
            list.append(OrderJson(o));
    }
    Json::Value body(Json::objectValue);
    body["order_list"] = list;
    return ServiceReply(200, "获取成功", body);
}

HttpReply Recharge(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = UserSession(form, state);
    if (!session)
        return NotLoggedIn();
    const std::optional<std::string> card = form.Scrambled("sn_pass");
    // Unlike the card, "mask" is read as a plain field here and only needs to be non-empty.
    if (!card || form.Plain("mask").empty())
        return BadRequest();
    // An empty refusal means the card was taken; it starts as "invalid card" so that no matching
    // card, or no account, keeps that message.
    std::string refusal = "卡密无效";
    state.UpdateData([&](DataSet& data) {
        Account* account = data.FindAccount(session->username);
        for (PayCard& c : data.pay_cards) {
            // When the account is missing, every card is skipped and the answer is "invalid card".
            if (c.sn_pass != *card || !account)
                continue;
            // The first card with this code decides: if it is used, no later card with the same
            // code is tried.
            if (c.used) {
                refusal = "卡密已被使用";
                return;
            }
            c.used = true;
            account->expire_time = ExtendExpiry(account->expire_time, c.days);
            refusal.clear();
            return;
        }
    });
    if (!refusal.empty())
        return BadRequest(refusal);
    return ServiceReply(200, "充值成功");
}

}  // namespace

void RegisterShopEndpoints(Router& router, ServiceState& state) {
    router.Add("POST", kPathProducts,
               [&state](const HttpRequest& r) { return Products(r, state); });
    router.Add("POST", kPathCouponCanUse,
               [&state](const HttpRequest& r) { return CouponCanUse(r, state); });
    router.Add("POST", kPathOrderInfo,
               [&state](const HttpRequest& r) { return OrderInfo(r, state); });
    router.Add("POST", kPathOrderList,
               [&state](const HttpRequest& r) { return OrderList(r, state); });
    router.Add("POST", kPathPayCardRecharge,
               [&state](const HttpRequest& r) { return Recharge(r, state); });
}

}  // namespace devserver
