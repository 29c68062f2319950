/*
 * Works both texts in fen and writes base less amount only when the base is larger. An empty
 * amount never discounts.
 */
#include "ui/member/coupon_price.h"

#include "ui/member/money_text.h"

using SOUI::SStringW;

bool CouponPrice(const SStringW& base, const SStringW& amount, SStringW& price) {
    if (amount.IsEmpty())
        return false;
    const long long b = ReadFen(base.c_str());
    const long long a = ReadFen(amount.c_str());
    if (b <= a)
        return false;
    price = FenText(b - a);
    return true;
}
