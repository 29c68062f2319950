// The saved-account drop-down of the log-in page: the most recent account filled in at start,
// picking another, deleting one with its saved password.
#include "login_fixture.h"

namespace logintest {
namespace {

using namespace SOUI;

class LoginAccounts : public LoginRoadTest {
protected:
    void SetUp() override {
        LoginRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CUserAccount& saved = *Core().GetUserSession();
        saved.RememberAccount(Account(L"alice", L"alice-pw", 0, 1));
        saved.RememberAccount(Account(L"demo", L"demo1234", 1, 0));
    }
    SWindow* DeleteButton(TestLoginDlg& d, int row) {
        SListView* list = d.FindChildByName2<SComboView>(L"cbx_account")->GetListView();
        SItemPanel* panel = list->GetItemPanel(row);
        return panel ? panel->FindChildByID(2) : nullptr;
    }
};

TEST_F(LoginAccounts, PickAndDelete) {
    RunLogin([&](TestLoginDlg& d) {
        // The most recent account, its remembered password and options; nothing logs in.
        EXPECT_EQ(Text(d, L"cbx_account"), L"demo");
        EXPECT_EQ(Text(d, L"login_password"), L"demo1234");
        EXPECT_TRUE(d.GetRememberCheck()->IsChecked());
        EXPECT_FALSE(d.GetAutoLoginCheck()->IsChecked());

        // An account saved without its password empties the field; its automatic log-in
        // option is checked but nothing logs in by a pick.
        ASSERT_TRUE(driver->DropDownPick(d, L"cbx_account", 1));
        EXPECT_EQ(Text(d, L"cbx_account"), L"alice");
        EXPECT_EQ(Text(d, L"login_password"), L"");
        EXPECT_FALSE(d.GetRememberCheck()->IsChecked());
        EXPECT_TRUE(d.GetAutoLoginCheck()->IsChecked());
        driver->PumpIdle();
        EXPECT_TRUE(dev->Log().To("/api/user/login").empty());

        // The delete button of row 0 removes "demo" and its password, without picking the row.
        auto* combo = d.FindChildByName2<SComboView>(L"cbx_account");
        combo->DropDown();
        driver->PumpIdle();
        SWindow* button = DeleteButton(d, 0);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(driver->ClickWindow(button));
        EXPECT_EQ(Text(d, L"cbx_account"), L"alice") << "the box keeps its text";
        const auto accounts = CClientFacade::GetInstance()->GetAccountList();
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts[0].name, L"alice");
        EXPECT_EQ(StoreValue("demo", "PASS"), L"\n");
        EXPECT_EQ(combo->GetListView()->GetItemCount(), 1);
    });
}

}  // namespace
}  // namespace logintest
