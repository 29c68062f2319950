// The payment site (the "web" listener): "/pay/" takes a payment order (plain form fields
// token, user_id, product_id, format, pay_type, size, margin, coupon) and answers with the
// payment link and the trade number (a coupon sent with an accepted order is used up); opening the
// link ("/pay/page?trade_no=...") pays the order: its status becomes "1" and the product's time is
// added to the account.
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "devserver/handlers/endpoints.h"
#include "devserver/handlers/handler_support.h"

namespace devserver {
namespace {

// Type "2" counts hours (a started day counts whole), "year" and "month" their days, anything
// else days.
int ProductDays(const Product& product) {
    // A duration of zero or less counts as one unit.
    const int duration = std::max(1, product.duration);
    // Hours are rounded up to whole days: 25 hours gives (25+23)/24 = 2 days, 24 hours gives 1.
    if (product.duration_type == "2")
        return (duration + 23) / 24;
    // A "month" product of duration 3 gives 30 * 3 = 90 days, and a "year" product of duration 1
    // gives 365.
    const int unit = product.duration_type == "year"    ? 365
                     : product.duration_type == "month" ? 30
                                                        : 1;
    return unit * duration;
}

std::string Money(double amount) {
    char text[32];
    // A discount larger than the price gives "0.00" rather than a negative amount: 9.90 minus a 20
    // coupon prints as 0.00.
    std::snprintf(text, sizeof(text), "%.2f", amount < 0 ? 0.0 : amount);
    return text;
}

HttpReply PayOrder(const HttpRequest& request, ServiceState& state) {
    const FormReader form = ReadForm(request, state);
    const std::optional<Session> session = SessionFor(form, state);
    if (!session)
        return NotLoggedIn();
    DataSet data = state.Data();
    const Account* account = data.FindAccount(session->username);
    // user_id must be the session account's id in plain decimal text, such as "7"; "07" does not
    // match.
    if (!account || form.Plain("user_id") != std::to_string(account->id))
        return BadRequest("用户不符");
    // A product_id that is not a number reads as 0 through atoi.
    const Product* product = data.FindProduct(std::atoi(form.Plain("product_id").c_str()));
    if (!product)
        return BadRequest("商品不存在");
    const std::string payType = form.Plain("pay_type");
    if (payType != "alipay" && payType != "wxpay")
        return BadRequest("支付方式错误");
    if (form.Plain("format") != "URL")
        return BadRequest();
    // The price for the chosen payment type is stored as text; text that does not parse as a
    // number counts as 0.
    double amount = std::strtod(
        (payType == "alipay" ? product->alipay_price : product->wechat_price).c_str(), nullptr);
    const std::string couponCode = form.Plain("coupon");
    if (!couponCode.empty()) {
        bool found = false;
        // A coupon counts when its code matches, it is for any product (product_id 0) or this one,
        // and it is neither used nor expired.
        for (const Coupon& c : data.coupons) {
            if (c.code == couponCode && (c.product_id == 0 || c.product_id == product->id) &&
                !c.used && !c.expired) {
                amount -= c.amount;
                found = true;
            }
        }
        if (!found)
            return BadRequest("优惠券不可用");
    }

    // The order's id is found inside UpdateData, so it is at least one above the highest id in the
    // data being updated.
    Order order;
    order.username = account->username;
    order.product_id = product->id;
    order.trade_no = state.NewTradeNo();
    order.create_time = FormatServiceTime(std::time(nullptr));
    order.total_amount = Money(amount);
    order.status = "0";
    state.UpdateData([&](DataSet& d) {
        for (const Order& o : d.orders)
            order.id = std::max(order.id, o.id);
        ++order.id;
        d.orders.push_back(order);
        // The accepted order takes the coupon.
        for (Coupon& c : d.coupons)
            if (!couponCode.empty() && c.code == couponCode)
                c.used = true;
    });

    // The link is built from the Host header so it points back at the address the client used.
    std::string host = request.Header("Host");
    if (host.empty())
        host = "127.0.0.1";
    Json::Value body(Json::objectValue);
    body["url"] = "http://" + host + kPathPayPage + "?trade_no=" + order.trade_no;
    body["trade_no"] = order.trade_no;
    return ServiceReply(200, "下单成功", body);
}

HttpReply PayPage(const HttpRequest& request, ServiceState& state) {
    const std::string prefix = "trade_no=";
    // A trade number is read only when the query starts with "trade_no="; any other query gives an
    // empty trade number, which finds no order.
    const std::string tradeNo = request.query.rfind(prefix, 0) == 0
                                    ? PercentDecode(request.query.substr(prefix.size()))
                                    : std::string();
    bool paid = false;
    state.UpdateData([&](DataSet& data) {
        Order* order = data.FindOrder(tradeNo);
        // An order already paid is left alone, so the product's time is added once per order.
        if (!order || order->status == "1")
            return;
        const Product* product = data.FindProduct(order->product_id);
        Account* account = data.FindAccount(order->username);
        if (!product || !account)
            return;
        order->status = "1";
        account->expire_time = ExtendExpiry(account->expire_time, ProductDays(*product));
        paid = true;
    });
    // The same 404 covers an unknown trade number, an order already paid, and an order whose
    // product or account is gone.
    if (!paid)
        return HttpReply::Text("订单不存在或已支付\n", "text/html; charset=utf-8", 404);
    return HttpReply::Text("支付成功\n", "text/html; charset=utf-8");
}

}  // namespace

void RegisterPaySite(Router& router, ServiceState& state) {
    router.Add("POST", kPathPayOrder,
               [&state](const HttpRequest& r) { return PayOrder(r, state); });
    router.Add("GET", kPathPayPage, [&state](const HttpRequest& r) { return PayPage(r, state); });
}

}  // namespace devserver
