// Amounts of money as the windows show them: always with two decimals ("24" reads "24.00"),
// worked in fen as the service charges. Texts that are no amount (a placeholder such as
// "重新加载") are shown as they are.
//
//   AmountText(L"24")        == L"24.00"
//   AmountText(L"9.9")       == L"9.90"
//   PaymentNote(L"()")       == L""       (a plan without a payment description)
//   PaymentNote(L"(立减2元)") == L"(立减2元)"
#pragma once

#include "kit/sstring.h"

// The text read as the service writes numbers, in fen (rounded to the nearest fen): leading
// blanks and a sign, digits with an optional fraction; reading stops at the first other
// character, and no digits read as 0. *end (when given) is where reading stopped.
long long ReadFen(const wchar_t* text, const wchar_t** end = nullptr);
// Fen as an amount with two decimals: 2400 -> "24.00", -5 -> "-0.05".
SOUI::SStringW FenText(long long fen);
// The amount with two decimals when the whole text (blanks around it aside) is a decimal
// number; any other text unchanged.
SOUI::SStringW AmountText(const SOUI::SStringW& text);
// The note beside the amount: the plan's payment description as the reply parser gives it
// ("(%s)"), or nothing when there is nothing between the brackets.
SOUI::SStringW PaymentNote(const SOUI::SStringW& description);
