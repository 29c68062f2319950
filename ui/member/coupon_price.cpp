#include "ui/member/coupon_price.h"

#include <cwctype>

using SOUI::SStringW;

namespace {

constexpr long long kFenPerYuan = 100;

// The text in fen, rounded to the nearest fen.
long long ReadFen(const SStringW& text) {
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long fen = 0;
    for (; std::iswdigit(*p) && fen < 1'000'000'000'000LL; ++p)
        fen = fen * 10 + (*p - L'0');
    fen *= kFenPerYuan;
    if (*p == L'.') {
        ++p;
        long long scale = kFenPerYuan / 10;
        for (; std::iswdigit(*p); ++p) {
            if (scale > 0) {
                fen += (*p - L'0') * scale;
                scale /= 10;
            } else {
                if (*p >= L'5')
                    ++fen;  // the first digit beyond the fen rounds
                break;
            }
        }
    }
    return negative ? -fen : fen;
}

}  // namespace

bool CouponPrice(const SStringW& base, const SStringW& amount, SStringW& price) {
    if (amount.IsEmpty())
        return false;
    const long long b = ReadFen(base);
    const long long a = ReadFen(amount);
    if (b <= a)
        return false;
    const long long rest = b - a;
    if (rest % kFenPerYuan == 0)
        price.Format(L"%lld", rest / kFenPerYuan);
    else
        price.Format(L"%lld.%02lld", rest / kFenPerYuan, rest % kFenPerYuan);
    return true;
}
