// The modal member centre run from the expired-membership box.
#include <gtest/gtest.h>

#include "kit/stab_ctrl.h"
#include "member_fixture.h"
#include "ui/member/member_center_pay.h"
#include "ui/shell/boxes/tip_box.h"

namespace member_test {
namespace {

class ModalMember : public MemberTest {
protected:
    void TearDown() override {
        // The runner is set through a static call, so it outlives the test; clearing it keeps a
        // later expiry box from calling this test's lambda, whose captured locals are gone.
        CTipBox::SetMemberCentreRunner(nullptr);
        MemberTest::TearDown();
    }
};

TEST_F(ModalMember, ExpiryBoxRunsItAndItsCloseButtonEndsItWithOk) {
    LogIn();
    INT_PTR modalResult = -1;
    // The runner runs the pay dialog modally from inside the box and keeps its result for the
    // check at the end.
    CTipBox::SetMemberCentreRunner([&] {
        CMemberCenter_pay pay;
        modalResult = pay.DoModal(0);
    });
    int pages = 0;
    std::wstring firstPlan;
    bool sawEvents = false;
    // The handlers nest in the order the dialogs open. The outer one gets the tip box and
    // registers the inner one before clicking OK, because that click starts the pay dialog's modal
    // loop inside the box's loop.
    driver->OnNextModal([&](SOUI::SHostDialog& box) {
        driver->OnNextModal(
            [&](SOUI::SHostDialog& dlgPay) {
                auto& pay = static_cast<CMemberCenter_pay&>(dlgPay);
                // The first refresh fills the plans.
                sawEvents = driver->PumpUntil(
                    [&] { return pay.Products().size() == 4 && !pay.IsWorkerRunning(); });
                pages = SOUI::sobj_cast<SOUI::STabCtrl>(pay.FindChildByName(L"tab_MemberCenter"))
                            ->GetItemCount();
                firstPlan = pay.FindChildByName(L"year_title")->GetWindowText().str();
                // A thread event of the modeless window is not the dialog's.
                EventThread other(&pay);
                EXPECT_FALSE(pay.OnHandleEvent(&other));
                // Closing with this button makes the pay dialog's DoModal return 1, which the
                // runner stores.
                driver->Click(pay, L"MemberCenterClose");
            },
            L"");
        // Every page of the box has a "btn_OK": the shown page's.
        auto* tab = SOUI::sobj_cast<SOUI::STabCtrl>(box.FindChildByName(L"tab_tip_main"));
        EXPECT_TRUE(
            driver->ClickWindow(tab->GetItem(tab->GetCurSel())->FindChildByName(L"btn_OK")));
    });
    CTipBox box(TIPBOX_EXPIRED, L"");
    // DoModal returns only after both nested dialogs have ended, so the checks below read what the
    // handlers stored.
    box.DoModal(0);
    EXPECT_TRUE(sawEvents);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(firstPlan, L"月卡");
    EXPECT_EQ(modalResult, 1);
}

TEST_F(ModalMember, ClosedByTheSystemItEndsWithCancelAndKeepsItsPanel) {
    LogIn();
    bool failShown = false, plansShown = true;
    driver->OnNextModal([&](SOUI::SHostDialog& dlgPay) {
        auto& pay = static_cast<CMemberCenter_pay&>(dlgPay);
        ASSERT_TRUE(PumpUntil([&] { return !pay.IsWorkerRunning(); }));
        // The failure panel is shown before WM_CLOSE. Reading both panels afterwards shows that
        // closing switches no panels, and DoModal returns 2 for this close.
        pay.ShowPayPanel(L"pay_fail");
        pay.SendMessage(WM_CLOSE);
        failShown = pay.FindChildByName(L"pay_fail")->IsVisible(FALSE);
        plansShown = pay.FindChildByName(L"select_pay")->IsVisible(FALSE);
    });
    CMemberCenter_pay pay;
    EXPECT_EQ(pay.DoModal(0), 2);
    EXPECT_TRUE(failShown);
    EXPECT_FALSE(plansShown);
}

TEST_F(ModalMember, GoldenOfTheModalCentre) {
    LogIn();
    driver->OnNextModal([&](SOUI::SHostDialog& dlgPay) {
        auto& pay = static_cast<CMemberCenter_pay&>(dlgPay);
        ASSERT_TRUE(PumpUntil([&] { return !pay.IsWorkerRunning(); }));
        // This is the same spot Shot() uses, away from every control, so no hover state shows in
        // the image.
        driver->MoveMouse(pay, SOUI::CPoint(480, 24));
        driver->PumpIdle();
        auto shot = WindowKit::Shot(pay);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(MatchesGolden(*shot, "member_modal.png"));
        // Ending the dialog here lets the DoModal below return; without it the test would wait in
        // the modal loop.
        pay.EndDialog(1);
    });
    CMemberCenter_pay pay;
    pay.DoModal(0);
}

}  // namespace
}  // namespace member_test
