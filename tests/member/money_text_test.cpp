// Amounts as the windows show them: two decimals, worked in fen; other texts untouched.
#include <gtest/gtest.h>

#include "ui/member/money_text.h"

namespace {

TEST(MoneyText, AmountsShowTwoDecimals) {
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {L"24", L"24.00"},  // a coupon's whole result
        {L"34.00", L"34.00"},
        {L"9.9", L"9.90"},
        {L"0.005", L"0.01"},  // beyond the fen rounds
        {L"29.994", L"29.99"},
        {L" 12 ", L"12.00"},  // blanks around it
        {L"+3", L"3.00"},
        {L"-0.5", L"-0.50"},
        {L".5", L"0.50"},
        {L"1.", L"1.00"},
        {L"0", L"0.00"},
        {L"", L""},                  // nothing to show
        {L"重新加载", L"重新加载"},  // a placeholder is no amount
        {L"12元", L"12元"},
        {L"1.2.3", L"1.2.3"},
        {L"-", L"-"},
        {L".", L"."},
        {L"1e3", L"1e3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(AmountText(c.text), c.shown);
    }
}

TEST(MoneyText, PaymentNoteOnlyWithSomethingBetweenTheBrackets) {
    struct Case {
        const wchar_t* description;
        const wchar_t* note;
    };
    const Case cases[] = {
        {L"()", L""},  // the service sent an empty description
        {L"( )", L""},
        {L"", L""},  // none sent
        {L"(立减2元)", L"(立减2元)"},
        {L"(支付宝)", L"(支付宝)"},
        {L"限时", L"限时"},  // not from the parser: shown as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.description << "'");
        EXPECT_EQ(PaymentNote(c.description), c.note);
    }
}

}  // namespace
