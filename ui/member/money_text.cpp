/*
 * Converts money text to fen and back. ReadFen reads a decimal number into fen, rounding on the
 * first digit past the fen. FenText writes fen with two decimals. AmountText runs ReadFen and then
 * FenText, but only when the whole text is a number, and otherwise returns the text as it is.
 * PaymentNote drops a payment description that is empty between its brackets.
 */
#include "ui/member/money_text.h"

#include <cwctype>

using SOUI::SStringW;

namespace {

constexpr long long kFenPerYuan = 100;
// Whole-yuan digits stop accumulating once yuan reaches this bound; further digits are skipped.
// This keeps yuan * 10 + 9 and the later * 100 within long long.
constexpr long long kMaxYuan = 1'000'000'000'000LL;

bool IsBlank(wchar_t ch) {
    return ch == L' ' || ch == L'\t';
}

}  // namespace

long long ReadFen(const wchar_t* p, const wchar_t** end) {
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long yuan = 0;
    for (; std::iswdigit(*p); ++p)
        if (yuan < kMaxYuan)
            yuan = yuan * 10 + (*p - L'0');
    // Worked example: "2.345" gives 200, then 30 and 4 from the first two fraction digits, then
    // the 5 rounds the result up to 235.
    long long fen = yuan * kFenPerYuan;
    if (*p == L'.') {
        ++p;
        // The scale goes 10, 1, then 0; at 0 only the next digit is looked at, for rounding, and
        // later digits are skipped.
        long long scale = kFenPerYuan / 10;
        bool rounded = false;
        for (; std::iswdigit(*p); ++p) {
            if (scale > 0) {
                fen += (*p - L'0') * scale;
                scale /= 10;
            } else if (!rounded) {
                if (*p >= L'5')
                    ++fen;  // the first digit beyond the fen rounds
                rounded = true;
            }
        }
    }
    if (end)
        *end = p;
    return negative ? -fen : fen;
}

SStringW FenText(long long fen) {
    const bool negative = fen < 0;
    const long long magnitude = negative ? -fen : fen;
    SStringW text;
    text.Format(L"%s%lld.%02lld", negative ? L"-" : L"", magnitude / kFenPerYuan,
                magnitude % kFenPerYuan);
    return text;
}

SStringW AmountText(const SStringW& text) {
    const wchar_t* begin = text.c_str();
    const wchar_t* p = begin;
    while (IsBlank(*p))
        ++p;
    if (*p == L'+' || *p == L'-')
        ++p;
    // At least one digit before the end of the number: "." or "-" alone is no amount.
    bool digits = false;
    // The pre-scan needs at least one digit among the digits and dots, so "-" or "." alone is
    // returned unchanged.
    for (const wchar_t* q = p; std::iswdigit(*q) || *q == L'.'; ++q)
        digits = digits || std::iswdigit(*q);
    if (!digits)
        return text;
    const wchar_t* end = nullptr;
    const long long fen = ReadFen(begin, &end);
    while (IsBlank(*end))
        ++end;
    // Any character left after trailing blanks, as in "24元", keeps the original text.
    return *end == L'\0' ? FenText(fen) : text;
}

SStringW PaymentNote(const SStringW& description) {
    SStringW inner = description;
    inner.Trim();
    // "()" and "( )" both become empty here, so no note is shown.
    if (inner.GetLength() >= 2 && inner[0] == L'(' && inner[inner.GetLength() - 1] == L')')
        inner = inner.Mid(1, inner.GetLength() - 2);
    inner.Trim();
    // A non-empty note returns the original description, brackets included.
    return inner.IsEmpty() ? SStringW() : description;
}
