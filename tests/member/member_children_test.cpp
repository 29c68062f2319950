// The program's set of the main window's child windows and its member centre: created hidden
// with the main window as owner, opened on the page the account menu asks for, kept through a
// close from the system, and destroyed with the set, its worker ended and its view
// unregistered.
#include <gtest/gtest.h>

#include <functional>

#include "common/user_state.h"
#include "core/client_core.h"
#include "devserver/handlers/endpoints.h"
#include "kit/stab_ctrl.h"
#include "member_fixture.h"
#include "service/notice_info.h"
#include "ui/infor/infor_dlg.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/main/main_children.h"
#include "ui/shell/notice/notice_wnd.h"
#include "ui/shell/offline/offline_wnd.h"
#include "ui/shell/view/view_messages.h"

void InstallProgramChildren();

namespace member_test {
namespace {

class MemberChildren : public MemberTest {
protected:
    // Order matters: the owner must exist before CreateOtherWindows takes its handle, and the menu
    // is built after the set because it keeps children.get(); WM_INITDIALOG is sent by hand so the
    // menu runs its initialisation before any test shows it.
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
    // Tears down in reverse: the menu first, since it holds a raw pointer into the set, then the
    // set's windows while their owner still exists, then the owner. Each step is guarded because a
    // failed ASSERT in SetUp can leave any of them null or without a window.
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
        // Clears the children factory so the next test starts without the one this fixture used.
        SetMainChildrenFactory(nullptr);
        MemberTest::TearDown();
    }

    // The first window of the class among the application's windows (null when none).
    template <class T>
    T* Window() const {
        // Walks the application's host windows in GetHosts order and returns the first whose
        // dynamic type is T, so with several of one class the earliest listed wins.
        for (SOUI::SHostWnd* host : app->GetHosts())
            if (auto* wnd = dynamic_cast<T*>(host))
                return wnd;
        return nullptr;
    }
    CMemberCenter* Member() const { return Window<CMemberCenter>(); }
    // False when PumpUntil gives up, including while no member centre exists at all.
    bool WaitForIdleWorker() {
        return PumpUntil([&] { return Member() && !Member()->IsWorkerRunning(); });
    }
    // Sums the dev server's logged requests to the products and user-info paths, so a later count
    // above an earlier one means some window reached the service in between.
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
    // Creation also registers the window in the core's member view slot, which DestroyAll is
    // expected to empty.
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMember), member);
    // The initialisation's refresh fills the plans.
    EXPECT_TRUE(PumpUntil([&] { return !member->Products().empty(); }));

    // Two pages in a row: both must reuse the same window rather than create another.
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
    // Waits out the refresh started at creation so the first click does not land while a worker is
    // running.
    ASSERT_TRUE(WaitForIdleWorker());
    CMemberCenter* member = Member();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << SOUI::SStringW(c.button).c_str());
        // Hiding the member centre first makes its visibility after the click proof that the menu
        // entry opened it.
        member->ShowWindow(SW_HIDE);
        menu->ShowWindow(SW_SHOW);
        // Lets the menu finish showing before the click is sent to it.
        driver->PumpIdle();
        ASSERT_TRUE(driver->Click(*menu, c.button));
        EXPECT_TRUE(member->IsWindowVisible());
        EXPECT_EQ(member->CurrentPage(), c.page);
        ASSERT_FALSE(member->GetAnimations().empty());
        EXPECT_EQ(member->GetAnimations().back().flags, 0x40010u);
        EXPECT_FALSE(menu->IsWindowVisible());
        // Each case ends with the worker idle so the next page's click starts from a quiet member
        // centre.
        ASSERT_TRUE(WaitForIdleWorker());
    }
}

TEST_F(MemberChildren, GoldenOfTheAccountMenuWithALongName) {
    // The globals are put back before the ASSERT below, so a failed shot does not leave the long
    // name for later tests.
    const SOUI::SStringW user = g_strUserName;
    const SOUI::SStringW expiry = g_strExpireTime;
    g_strUserName = L"a_very_long_user_name_registered_with_the_service";
    g_strExpireTime = L"2025-12-31 23:59:59";
    // The menu reads the name and expiry during WM_INITDIALOG, so it is sent again after they
    // change.
    menu->SendMessage(WM_INITDIALOG);
    menu->ShowWindow(SW_SHOWNA);
    driver->PumpIdle();
    auto shot = WindowKit::Shot(*menu);
    g_strUserName = user;
    g_strExpireTime = expiry;
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "account_menu_long_name.png"));
}

// The window manager's close (or Alt+F4) of each window the main window keeps does what the
// window's own close does: it hides, stays, and opens again whole (a sanitizer build reports a
// control used after it was freed).
TEST_F(MemberChildren, SystemCloseOfEachKeptWindowHidesItAndItOpensAgain) {
    g_bPasswordChangedKick = 0;  // the off-line window's close would restart the client
    // The information window is not among those CreateOtherWindows makes; it is created here
    // before its case runs.
    children->CreateInforWindow(owner->GetHostHwnd());
    ASSERT_TRUE(WaitForIdleWorker());
    const HWND ownerHwnd = owner->GetHostHwnd();
    NoticeInfo notice;
    notice.title = L"维护通知";
    notice.content = L"今晚维护";

    struct Case {
        const char* name;
        std::function<SOUI::SHostWnd*()> window;
        std::function<void()> open;
        // What the window does once opened again.
        std::function<void(SOUI::SHostWnd&)> check;
    };
    // Each case's window getter is called again after the close, so a window that was destroyed
    // and recreated would show up as a different pointer.
    const Case cases[] = {
        {"member centre", [&] { return Member(); },
         [&] { children->ShowMemberPage(MEMBER_PAGE_PHONE); },
         [&](SOUI::SHostWnd&) {
             EXPECT_EQ(Member()->CurrentPage(), MEMBER_PAGE_PHONE);
             children->ShowMemberPage(MEMBER_PAGE_RECORDS);
             EXPECT_EQ(Member()->CurrentPage(), MEMBER_PAGE_RECORDS);
             ASSERT_TRUE(WaitForIdleWorker());
             ASSERT_TRUE(driver->Click(*Member(), L"MemberCenterClose"));
             EXPECT_FALSE(Member()->IsWindowVisible());
         }},
        {"information window", [&] { return Window<CInforDlg>(); },
         [&] { children->ShowInforPage(1); },
         [&](SOUI::SHostWnd& wnd) {
             auto* tab = wnd.FindChildByName2<SOUI::STabCtrl>(L"tab_infor");
             ASSERT_NE(tab, nullptr);
             EXPECT_EQ(tab->GetCurSel(), 1);
         }},
        {"off-line window", [&] { return Window<COffLineWnd>(); },
         [&] {
             g_strOfflineTip = L"错误码: 691 请选择其他模式尝试";
             children->ShowOffline(ownerHwnd);
         },
         [&](SOUI::SHostWnd& wnd) {
             EXPECT_EQ(driver->GetText(wnd, L"maintipText"),
                       SOUI::SStringW(L"错误码: 691 请选择其他模式尝试"));
         }},
        {"multi-device window", [&] { return Window<COffLineWnd200>(); },
         [&] { children->ShowOffline200(ownerHwnd); },
         [&](SOUI::SHostWnd& wnd) {
             ASSERT_TRUE(driver->Click(wnd, L"link_change_passwd"));
             EXPECT_FALSE(wnd.IsWindowVisible());
             EXPECT_TRUE(Member()->IsWindowVisible());
             EXPECT_EQ(Member()->CurrentPage(), MEMBER_PAGE_PASSWORD);
             ASSERT_TRUE(WaitForIdleWorker());
         }},
        {"notice pop-up", [&] { return Window<CNoticeWnd>(); },
         [&] {
             Window<CNoticeWnd>()->SendMessage(WM_VIEW_NOTICE, 0,
                                               reinterpret_cast<LPARAM>(&notice));
         },
         [&](SOUI::SHostWnd& wnd) {
             EXPECT_EQ(driver->GetText(wnd, L"txt_title"), SOUI::SStringW(L"维护通知"));
         }},
        {"account menu", [&] { return menu.get(); },
         [&] {
             menu->ShowWindow(SW_SHOW);
             // The flag is set alongside ShowWindow so the check after the loop can see that the
             // menu's entry click set it back to 0.
             menu->m_bShown = 1;
         },
         [&](SOUI::SHostWnd&) {
             ASSERT_TRUE(driver->Click(*menu, L"bind_phone_btn"));
             EXPECT_EQ(Member()->CurrentPage(), MEMBER_PAGE_PHONE);
             EXPECT_FALSE(menu->IsWindowVisible());
             ASSERT_TRUE(WaitForIdleWorker());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOUI::SHostWnd* wnd = c.window();
        ASSERT_NE(wnd, nullptr);
        c.open();
        driver->PumpIdle();
        ASSERT_TRUE(wnd->IsWindowVisible());

        // SC_CLOSE through WM_SYSCOMMAND is the same path the window manager's close takes.
        wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        driver->PumpIdle();
        EXPECT_TRUE(wnd->IsWindow());
        EXPECT_FALSE(wnd->IsWindowVisible());
        EXPECT_EQ(c.window(), wnd);

        // Opened a second time through the same call, then the case's check exercises controls
        // that must still be alive.
        c.open();
        driver->PumpIdle();
        EXPECT_TRUE(wnd->IsWindowVisible());
        c.check(*wnd);
    }
    // The account menu's case runs last; its entry click leaves the flag at 0.
    EXPECT_EQ(menu->m_bShown, 0);
}

TEST_F(MemberChildren, TeardownWithTheMemberCentreOpenLeavesNoWorker) {
    children->ShowMemberPage(MEMBER_PAGE_RENEW);
    CMemberCenter* member = Member();
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(member->IsWindowVisible());
    // The member centre was just shown on the renew page, so the worker started here competes with
    // DestroyAll below.
    member->StartUrlEvent();  // a worker in flight at teardown

    children->DestroyAll();
    EXPECT_EQ(Member(), nullptr);
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMember), nullptr);
    const size_t before = Requests();
    // Advancing the simulated clock gives any timer or event left by the destroyed window the
    // chance to fire and send a request.
    driver->AdvanceTime(1000);
    driver->PumpIdle();
    EXPECT_EQ(Requests(), before);  // no late event of the gone window reached the service
}

}  // namespace
}  // namespace member_test
