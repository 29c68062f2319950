// The program's set of the main window's child windows and its member centre: created hidden
// with the main window as owner, opened on the page the account menu asks for, and destroyed
// with the set, its worker ended and its view unregistered.
#include <gtest/gtest.h>

#include "common/user_state.h"
#include "core/client_core.h"
#include "devserver/handlers/endpoints.h"
#include "member_fixture.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/main/main_children.h"

void InstallProgramChildren();

namespace member_test {
namespace {

class MemberChildren : public MemberTest {
protected:
    void SetUp() override {
        MemberTest::SetUp();
        LogIn();
        InstallProgramChildren();
        children = MakeMainChildren();
        owner = std::make_unique<SOUI::SHostWnd>(L"LAYOUT:XML_MAINWND");
        ASSERT_NE(owner->Create(0), 0u);
        children->CreateOtherWindows(owner->GetHostHwnd());
        menu = std::make_unique<CUserNameMenu>(children.get());
        ASSERT_NE(menu->Create(owner->GetHostHwnd()), 0u);
        menu->SendMessage(WM_INITDIALOG);
    }
    void TearDown() override {
        if (menu && menu->IsWindow())
            menu->DestroyWindow();
        menu.reset();
        if (children)
            children->DestroyAll();
        children.reset();
        if (owner && owner->IsWindow())
            owner->DestroyWindow();
        owner.reset();
        SetMainChildrenFactory(nullptr);
        MemberTest::TearDown();
    }

    // The member centre among the application's windows (null when there is none).
    CMemberCenter* Member() const {
        for (SOUI::SHostWnd* host : app->GetHosts())
            if (auto* member = dynamic_cast<CMemberCenter*>(host))
                return member;
        return nullptr;
    }
    bool WaitForIdleWorker() {
        return PumpUntil([&] { return Member() && !Member()->IsWorkerRunning(); });
    }
    size_t Requests() {
        return dev->Log().To(devserver::kPathProducts).size() +
               dev->Log().To(devserver::kPathUserInfo).size();
    }

    std::unique_ptr<SOUI::SHostWnd> owner;  // the main window's place
    std::unique_ptr<IMainChildren> children;
    std::unique_ptr<CUserNameMenu> menu;
};

TEST_F(MemberChildren, CreatedOnceHiddenOwnedAndRegistered) {
    CMemberCenter* member = Member();
    ASSERT_NE(member, nullptr);
    EXPECT_FALSE(member->IsWindowVisible());
    EXPECT_EQ(member->GetOwner(), owner->GetHostHwnd());
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMember), member);
    // The initialisation's refresh fills the plans.
    EXPECT_TRUE(PumpUntil([&] { return !member->Products().empty(); }));

    children->ShowMemberPage(MEMBER_PAGE_RECORDS);
    children->ShowMemberPage(MEMBER_PAGE_RENEW);
    EXPECT_EQ(Member(), member);  // opening again reuses the one window
}

TEST_F(MemberChildren, AccountMenuEntriesOpenTheMemberCentreOnTheirPage) {
    struct Case {
        const wchar_t* button;
        int page;
    };
    const Case cases[] = {{L"change_password_btn", MEMBER_PAGE_PASSWORD},
                          {L"btn_xufei", MEMBER_PAGE_RENEW},
                          {L"pay_rexode_btn", MEMBER_PAGE_RECORDS},
                          {L"bind_phone_btn", MEMBER_PAGE_PHONE}};
    ASSERT_TRUE(WaitForIdleWorker());
    CMemberCenter* member = Member();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << SOUI::SStringW(c.button).c_str());
        member->ShowWindow(SW_HIDE);
        menu->ShowWindow(SW_SHOW);
        driver->PumpIdle();
        ASSERT_TRUE(driver->Click(*menu, c.button));
        EXPECT_TRUE(member->IsWindowVisible());
        EXPECT_EQ(member->CurrentPage(), c.page);
        ASSERT_FALSE(member->GetAnimations().empty());
        EXPECT_EQ(member->GetAnimations().back().flags, 0x40010u);
        EXPECT_FALSE(menu->IsWindowVisible());
        ASSERT_TRUE(WaitForIdleWorker());
    }
}

TEST_F(MemberChildren, GoldenOfTheAccountMenuWithALongName) {
    const SOUI::SStringW user = g_strUserName;
    const SOUI::SStringW expiry = g_strExpireTime;
    g_strUserName = L"a_very_long_user_name_registered_with_the_service";
    g_strExpireTime = L"2025-12-31 23:59:59";
    menu->SendMessage(WM_INITDIALOG);
    menu->ShowWindow(SW_SHOWNA);
    driver->PumpIdle();
    auto shot = WindowKit::Shot(*menu);
    g_strUserName = user;
    g_strExpireTime = expiry;
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "account_menu_long_name.png"));
}

TEST_F(MemberChildren, TeardownWithTheMemberCentreOpenLeavesNoWorker) {
    children->ShowMemberPage(MEMBER_PAGE_RENEW);
    CMemberCenter* member = Member();
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(member->IsWindowVisible());
    member->StartUrlEvent();  // a worker in flight at teardown

    children->DestroyAll();
    EXPECT_EQ(Member(), nullptr);
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMember), nullptr);
    const size_t before = Requests();
    driver->AdvanceTime(1000);
    driver->PumpIdle();
    EXPECT_EQ(Requests(), before);  // no late event of the gone window reached the service
}

}  // namespace
}  // namespace member_test
