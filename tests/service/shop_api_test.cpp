// Products, coupons, payment orders, order state and list, and time cards against the
// devserver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/handlers/endpoints.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "tests/service/api_fixture.h"

namespace {

using servicetest::kMachineId;
using SOUI::SStringW;

using ShopApi = servicetest::ApiTest;

// Posts ProductsBody with g_strToken and expects the devserver's demo data set to give four
// products, checked through their display texts.
TEST_F(ShopApi, ProductsOfTheDemoSet) {
    SStringW msg;
    std::vector<ProductInfo> products;
    ASSERT_TRUE(
        ParseProductsReply(Post(GetApiUrlProducts(), ProductsBody(g_strToken)), msg, products));
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0].id, L"1");
    EXPECT_EQ(products[0].title, L"月卡");
    EXPECT_EQ(products[0].alipay_description, L"(支付宝)");
    EXPECT_EQ(products[0].platform, L"全平台通用");
    EXPECT_EQ(products[0].max_online, L"支持1个终端在线");
    EXPECT_EQ(products[1].alipay_price, L"298.00");
    EXPECT_EQ(products[1].wechat_description, L"()");
    EXPECT_EQ(products[1].type, L"2");
    EXPECT_EQ(products[1].platform, L"支持Android使用");
    EXPECT_EQ(products[1].max_online, L"支持3个终端在线");
}

// Each coupon fits only its product. A refused coupon sets the service message and leaves the
// amount at the 20 from the previous success.
TEST_F(ShopApi, CouponsApplyToTheirProducts) {
    SStringW msg;
    SStringW amount;
    const auto coupon = [&](const SStringW& code, const SStringW& product) {
        return ParseCouponReply(
            Post(GetApiUrlCouponCanUse(), CouponCanUseBody(g_strToken, L"demo", code, product)),
            msg, amount);
    };
    EXPECT_TRUE(coupon(L"SAVE5", L"1"));
    EXPECT_EQ(amount, L"5");
    EXPECT_TRUE(coupon(L"YEAR20", L"2"));
    EXPECT_EQ(amount, L"20");
    EXPECT_FALSE(coupon(L"YEAR20", L"1"));
    EXPECT_EQ(msg, L"优惠券不可用");
    EXPECT_EQ(amount, L"20");
}

TEST_F(ShopApi, PaymentOrderIsPaidByOpeningItsLink) {
    SStringW msg;
    SStringW url;
    SStringW tradeNo;
    // Orders product "2" with coupon YEAR20 and expects a trade number and an http link back.
    ASSERT_TRUE(ParsePayOrderReply(
        Post(GetPayPageUrl(), PayOrderBody(g_strToken, L"7", L"2", L"alipay", L"YEAR20")), msg, url,
        tradeNo));
    ASSERT_FALSE(tradeNo.IsEmpty());
    EXPECT_EQ(url.Find(L"http://"), 0);
    const std::string trade = plat::WideToUtf8(tradeNo.str());
    {
        devserver::DataSet data = dev->State().Data();
        const devserver::Order* order = data.FindOrder(trade);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->total_amount, "278.00");  // 298.00 less the coupon's 20
    }

    SStringW status;
    const auto orderState = [&] {
        return ParseOrderInfoReply(
            Post(GetApiUrlOrderInfo(), OrderInfoBody(tradeNo, g_strToken, L"demo")), msg, status);
    };
    // Before payment the order's status is "0" and the expiry is the account's stored one.
    ASSERT_TRUE(orderState());
    EXPECT_EQ(status, L"0");
    EXPECT_EQ(g_strExpireTime, L"2099-12-31 23:59:59");

    std::wstring page;
    SStringW error;
    // Fetching the payment link is what marks the order paid, so the next state shows status "1"
    // and the expiry a year later.
    ASSERT_TRUE(ApiGet(url, page, error));
    ASSERT_TRUE(orderState());
    EXPECT_EQ(status, L"1");
    EXPECT_EQ(g_strExpireTime, L"2100-12-31 23:59:59");  // a year added

    // A second order made with different arguments and no coupon is refused with the service's
    // message.
    EXPECT_FALSE(ParsePayOrderReply(
        Post(GetPayPageUrl(), PayOrderBody(g_strToken, L"8", L"2", L"alipay", L"")), msg, url,
        tradeNo));
    EXPECT_EQ(msg, L"用户不符");
    EXPECT_FALSE(ParseOrderInfoReply(
        Post(GetApiUrlOrderInfo(), OrderInfoBody(L"T202403050004", g_strToken, L"demo")), msg,
        status));  // another user's order
    EXPECT_EQ(msg, L"订单不存在");
}

TEST_F(ShopApi, OrderListOfTheUser) {
    SStringW msg;
    int count = -1;
    std::vector<OrderInfo> unpaid, paid, all;
    ASSERT_TRUE(ParseOrderListReply(
        Post(GetApiUrlOrderList(), OrderListBody(L"demo", g_strToken, kMachineId)), msg, count,
        unpaid, paid, all));
    // The demo user has 16 orders: 9 paid and 7 unpaid. The unpaid list also holds orders with
    // status "2".
    EXPECT_EQ(count, 16);
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[0].id, 1001);
    EXPECT_EQ(all[0].trade_no, L"T202401010001");
    EXPECT_EQ(all[0].create_time, L"2024-01-01 10:00:00");
    EXPECT_EQ(all[0].total_amount, L"30.00");
    ASSERT_EQ(paid.size(), 9u);
    EXPECT_EQ(paid[0].id, 1001);
    ASSERT_EQ(unpaid.size(), 7u);
    EXPECT_EQ(unpaid[0].status, L"0");
    EXPECT_EQ(unpaid[1].status, L"2");
}

TEST_F(ShopApi, TimeCardsAreUsedOnce) {
    // Fixes the expiry first so that a 30-day card has a known result: 2099-01-01 becomes
    // 2099-01-31.
    dev->State().UpdateData(
        [](devserver::DataSet& d) { d.FindAccount("demo")->expire_time = "2099-01-01 00:00:00"; });
    SStringW msg;
    const auto recharge = [&](const SStringW& card) {
        return ParseConnectReply(Post(GetApiUrlPayCardRecharge(),
                                      PayCardRechargeBody(L"demo", card, g_strToken, kMachineId)),
                                 msg);
    };
    EXPECT_TRUE(recharge(L"CARD-30-0001"));
    EXPECT_EQ(msg, L"充值成功");
    EXPECT_EQ(dev->State().Data().FindAccount("demo")->expire_time, "2099-01-31 00:00:00");
    // A used card is refused. A leading space is sent as is, so a card that otherwise matches is
    // reported invalid.
    EXPECT_FALSE(recharge(L"CARD-30-0001"));
    EXPECT_EQ(msg, L"卡密已被使用");
    EXPECT_FALSE(recharge(L" CARD-30-0002"));  // sent untrimmed
    EXPECT_EQ(msg, L"卡密无效");
}

}  // namespace
