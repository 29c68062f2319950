// The time-card page: the verification code the program shows, the recharge of a card at the
// service (valid, used, unknown), the expiry refreshed after it, and the link to the bind-phone
// page.
#include <gtest/gtest.h>

#include <cwctype>

#include "common/user_state.h"
#include "devserver/handlers/endpoints.h"
#include "kit/stab_ctrl.h"
#include "member_fixture.h"
#include "platform/text.h"
#include "tip_box_answers.h"
#include "ui/member/member_center_pay.h"

namespace member_test {
namespace {

using SOUI::SStringW;

class TimeCards : public MemberTest {
protected:
    void OpenTimeCardPage() {
        LogIn();
        OpenWindow();
        auto* inner = static_cast<SOUI::STabCtrl*>(Find(L"tab_Pay_Mold_MemberCenter"));
        ASSERT_TRUE(inner->SetCurSel(1));
        driver->PumpIdle();
    }
    size_t Recharges() { return dev->Log().To(devserver::kPathPayCardRecharge).size(); }
    void Fill(const wchar_t* card, const SStringW& code) {
        Find(L"time_card_password")->SetWindowText(card);
        Find(L"time_card_password_code")->SetWindowText(code.c_str());
    }
    // Recharges the card with the code shown; the message box's text.
    SStringW Recharge(const wchar_t* card) {
        Fill(card, dlg->GetCardCodeShown());
        boxes.AnswerNext(*driver);
        const size_t before = boxes.Count();
        EXPECT_TRUE(Click(L"btn_Pay_time_card"));
        EXPECT_EQ(boxes.Count(), before + 1);
        return boxes.Last();
    }
    std::string DemoExpiry() { return dev->State().Data().FindAccount("demo")->expire_time; }
    TipBoxAnswers boxes;
};

TEST_F(TimeCards, CodeIsFourDigitsShownOnItsButton) {
    OpenTimeCardPage();
    const SStringW code = dlg->GetCardCodeShown();
    ASSERT_EQ(code.GetLength(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::iswdigit(code[i]));
    EXPECT_EQ(Text(L"btn_time_card"), code.str());
    ASSERT_TRUE(Click(L"btn_time_card"));
    EXPECT_EQ(Text(L"btn_time_card"), dlg->GetCardCodeShown().str());
}

TEST_F(TimeCards, FormErrorsSendNothing) {
    OpenTimeCardPage();
    const SStringW code = dlg->GetCardCodeShown();
    struct Case {
        const char* name;
        const wchar_t* card;
        SStringW code;
        const wchar_t* tip;
    };
    const Case cases[] = {
        {"empty card", L"", code, L"time_card_error"},
        {"empty code", L"CARD-30-0001", L"", L"time_card_code_error"},
        {"code without its last digit", L"CARD-30-0001", code.Left(3), L"time_card_code_error"},
        {"code with a blank", L"CARD-30-0001", L" " + code, L"time_card_code_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.card, c.code);
        ASSERT_TRUE(Click(L"btn_Pay_time_card"));
        for (const wchar_t* tip : {L"time_card_error", L"time_card_code_error"})
            EXPECT_EQ(IsShown(tip), std::wstring(tip) == c.tip);
        dlg->HideErrorTips();
    }
    EXPECT_EQ(Recharges(), 0u);
}

TEST_F(TimeCards, LeavingAFieldShowsItsTipAtOnce) {
    OpenTimeCardPage();
    Fill(L"", L"");
    ASSERT_TRUE(driver->Focus(*dlg, L"time_card_password"));
    ASSERT_TRUE(driver->Focus(*dlg, L"time_card_password_code"));
    EXPECT_TRUE(IsShown(L"time_card_error"));
    ASSERT_TRUE(driver->Focus(*dlg, L"time_card_password"));
    EXPECT_TRUE(IsShown(L"time_card_code_error"));
    EXPECT_EQ(Recharges(), 0u);
}

TEST_F(TimeCards, ValidCardMovesTheExpiryUsedAndUnknownAreRefused) {
    OpenTimeCardPage();
    const std::string before = DemoExpiry();
    const SStringW code = dlg->GetCardCodeShown();
    EXPECT_EQ(Recharge(L"CARD-30-0001"), L"卡密使用成功!");
    EXPECT_NE(DemoExpiry(), before);
    // The user information is asked again: the expiry shown is the service's new one.
    ASSERT_TRUE(PumpUntil(
        [&] { return g_strExpireTime == SStringW(plat::Utf8ToWide(DemoExpiry()).c_str()); }));

    struct Case {
        const wchar_t* card;
        SStringW box;
    };
    const Case refusals[] = {
        {L"CARD-30-0001", L"卡密已被使用"},  // just used
        {L"CARD-30-0002", L"卡密已被使用"},  // used before
        {L"CARD-99-9999", L"卡密无效"},
        {L" CARD-30-0003 ", L"卡密无效"},  // sent as typed
    };
    const std::string after = DemoExpiry();
    for (const Case& c : refusals) {
        EXPECT_EQ(Recharge(c.card), c.box);
        EXPECT_EQ(dev->Log().To(devserver::kPathPayCardRecharge).back().Field("mask"),
                  plat::WideToUtf8(g_userInfo.strMachineId.str()));
    }
    // A refusal without "msg" says so in the page's own words.
    dev->SetFault(devserver::kPathPayCardRecharge, devserver::Fault::Raw(R"({"code":400})"));
    EXPECT_EQ(Recharge(L"CARD-00-0000"), L"卡密充值失败");
    dev->ClearFault(devserver::kPathPayCardRecharge);
    EXPECT_EQ(DemoExpiry(), after);
    // The code shown stays the same through all of it.
    EXPECT_EQ(dlg->GetCardCodeShown(), code);
}

TEST_F(TimeCards, PhoneLinkOpensTheBindPhonePage) {
    OpenTimeCardPage();
    g_userInfo.strPhone = L"";
    // The focus in a field of the page does not keep the link from acting.
    ASSERT_TRUE(driver->Type(*dlg, L"time_card_password", L"CARD"));
    ASSERT_TRUE(Click(L"phone_link"));
    auto* tab = static_cast<SOUI::STabCtrl*>(Find(L"tab_MemberCenter"));
    EXPECT_EQ(tab->GetCurSel(), MEMBER_PAGE_PHONE);
    ASSERT_TRUE(PumpUntil([&] { return IsShown(L"phone_membercenter"); }));

    // The modal centre's link, its inner page chosen by a click on its tab.
    int page = -1;
    driver->OnNextModal([&](SOUI::SHostDialog& dlgPay) {
        auto& pay = static_cast<CMemberCenter_pay&>(dlgPay);
        ASSERT_TRUE(PumpUntil([&] { return !pay.IsWorkerRunning(); }));
        auto* inner =
            static_cast<SOUI::STabCtrl*>(pay.FindChildByName(L"tab_Pay_Mold_MemberCenter"));
        const SOUI::CRect rc = inner->GetWindowRect();
        driver->ClickAt(pay, SOUI::CPoint(rc.left + 150, rc.top + 18));  // "卡密充值"
        ASSERT_EQ(inner->GetCurSel(), 1);
        ASSERT_TRUE(driver->Click(pay, L"phone_link"));
        page = static_cast<SOUI::STabCtrl*>(pay.FindChildByName(L"tab_MemberCenter"))->GetCurSel();
        driver->Click(pay, L"MemberCenterClose");
    });
    CMemberCenter_pay pay;
    pay.DoModal(0);
    EXPECT_EQ(page, MEMBER_PAGE_PHONE);
}

TEST_F(TimeCards, ModalCentreRefreshesTheUserInformationWhenItReturns) {
    LogIn();
    const size_t infoBefore = dev->Log().To(devserver::kPathUserInfo).size();
    size_t infoAtSuccess = 0;
    bool redeemed = false;
    driver->OnNextModal([&](SOUI::SHostDialog& dlgPay) {
        auto& pay = static_cast<CMemberCenter_pay&>(dlgPay);
        ASSERT_TRUE(PumpUntil([&] { return !pay.IsWorkerRunning(); }));
        static_cast<SOUI::STabCtrl*>(pay.FindChildByName(L"tab_Pay_Mold_MemberCenter"))
            ->SetCurSel(1);
        pay.FindChildByName(L"time_card_password")->SetWindowText(L"CARD-30-0001");
        pay.FindChildByName(L"time_card_password_code")
            ->SetWindowText(pay.GetCardCodeShown().c_str());
        boxes.AnswerNext(*driver);
        ASSERT_TRUE(driver->Click(pay, L"btn_Pay_time_card"));
        redeemed = boxes.Last() == L"卡密使用成功!";
        // Not at once: when the dialog returns to the plans or closes.
        driver->PumpIdle();
        infoAtSuccess = dev->Log().To(devserver::kPathUserInfo).size();
        driver->Click(pay, L"MemberCenterClose");
    });
    CMemberCenter_pay pay;
    EXPECT_EQ(pay.DoModal(0), 1);
    EXPECT_TRUE(redeemed);
    EXPECT_EQ(infoAtSuccess, infoBefore);
    // Asked before the dialog ended: the expiry shown is the service's new one.
    EXPECT_GT(dev->Log().To(devserver::kPathUserInfo).size(), infoBefore);
    EXPECT_EQ(g_strExpireTime, SStringW(plat::Utf8ToWide(DemoExpiry()).c_str()));
}

TEST_F(TimeCards, GoldenOfTheTimeCardPage) {
    OpenTimeCardPage();
    Fill(L"", L"12");
    ASSERT_TRUE(Click(L"btn_Pay_time_card"));
    Find(L"btn_time_card")->SetWindowText(L"0472");  // the code differs from run to run
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_time_card.png"));
}

}  // namespace
}  // namespace member_test
