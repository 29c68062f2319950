// The amount to pay with a coupon: worked in fen, so it is the amount the service charges.
#include <gtest/gtest.h>

#include "ui/member/coupon_price.h"

namespace {

TEST(CouponPrice, TakesTheAmountOffTheBaseWhenTheBaseIsLarger) {
    struct Case {
        const wchar_t* base;
        const wchar_t* amount;
        const wchar_t* price;  // nullptr: unchanged
    };
    const Case cases[] = {
        {L"245", L"50", L"195.00"},     {L"298.00", L"20", L"278.00"},  // always two decimals
        {L"245", L"9.9", L"235.10"},     // not 236: the service charges the fen too
        {L"29.90", L"5", L"24.90"},      // not 24
        {L"30", L"0.005", L"29.99"},     // beyond the fen rounds
        {L" +245元", L"50", L"195.00"},  // blanks, a sign, reading stops at the first other
        {L"245", L"245", nullptr},       // nothing to pay is no price
        {L"245", L"245.01", nullptr},   {L"245", L"", nullptr},  // no amount
        {L"", L"5", nullptr},                                    // no base: read as 0
        {L"abc", L"-5", L"5.00"},  // as the service's numbers are read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " - " << c.amount);
        SOUI::SStringW price = L"kept";
        EXPECT_EQ(CouponPrice(c.base, c.amount, price), c.price != nullptr);
        EXPECT_EQ(price, c.price ? c.price : L"kept");
    }
}

}  // namespace
