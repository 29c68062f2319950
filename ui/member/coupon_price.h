// The amount to pay once a coupon is taken off: the service's prices and coupon amounts are
// decimal texts ("298.00", "5", "9.9"), worked in fen so the amount shown is the amount the
// service charges, with two decimals ("278.00").
//
//   SStringW price;
//   if (CouponPrice(L"245", L"9.9", price)) ... price == L"235.10"
#pragma once

#include "kit/sstring.h"

// The base price less the amount when the base is the larger; false (price untouched) when it is
// not or the amount is empty. Each text is read as the service writes numbers: leading blanks
// and a sign, digits with an optional fraction; reading stops at the first other character and
// no digits read as 0.
bool CouponPrice(const SOUI::SStringW& base, const SOUI::SStringW& amount, SOUI::SStringW& price);
