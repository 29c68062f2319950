// Modal dialogs, menus, the tray icon and host window operations.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// A 300x200 layout with four 20x20 image buttons at x 0, 30, 60 and 90, and a tray icon with id
// 111 whose menu is SMENU:login_menu_tray. idok and idcancel carry ids 1 and 2, and the first test
// expects a click on either to end the modal with that id.
const char* kBox = R"(<SOUI name="box" size="300,200"><root>
    <imgbtn name="btn_close" pos="0,0" size="20,20"/>
    <imgbtn name="btn_OK" pos="30,0" size="20,20"/>
    <imgbtn name="idok" id="1" pos="60,0" size="20,20"/>
    <imgbtn name="idcancel" id="2" pos="90,0" size="20,20"/>
    <shellnotifyicon id="111" menu="SMENU:login_menu_tray" tip=""/>
    </root></SOUI>)";

// Dialog over the box layout. It records what it finds at WM_INITDIALOG and every plain
// WM_COMMAND. It ends itself with 2 on btn_close, and on btn_OK with m_onOk's result or 1. All
// other events go to the base dialog.
class BoxDlg : public SHostDialog {
public:
    // onOk lets a test run work before btn_OK ends the dialog, such as opening a nested modal. Its
    // return value becomes the end code.
    explicit BoxDlg(std::function<INT_PTR()> onOk = nullptr)
        : SHostDialog(L"LAYOUT:box"), m_onOk(std::move(onOk)) {}
    // True if the layout's controls already existed when WM_INITDIALOG arrived.
    bool controlsAtInit = false;
    // Window rectangle read just after this dialog's own SetWindowPos at init.
    CRect rectAtInit;
    // Low word of each WM_COMMAND whose high word is 0, in arrival order. Menu and tray choices
    // land here.
    std::vector<UINT> commands;

    BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM, LRESULT& result) override {
        if (msg == WM_INITDIALOG) {
            // Finding btn_OK by name shows that the children are built before init handling runs.
            controlsAtInit = FindChildByName(L"btn_OK") != nullptr;
            // Keeps the layout size, so the window spans 38,237 to 338,437. Returning FALSE below
            // lets the kit's own initialisation run after this move.
            SetWindowPos(HWND_TOPMOST, 38, 237, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            rectAtInit = GetWindowRect();
            result = 0;
            return FALSE;  // the kit's own initialisation follows
        }
        // Only notify code 0 is recorded. Returning TRUE reports the message handled, so the
        // dialog stays open after a menu posts command 1 or 2.
        if (msg == WM_COMMAND && HIWORD(wp) == 0) {
            commands.push_back(LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    }
    // btn_close and btn_OK are caught here. idok and idcancel reach the base handler, which the
    // first test expects to end the modal with 1 and 2.
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() == EVT_CMD && evt->nameFrom == L"btn_close") {
            EndDialog(2);
            return TRUE;
        }
        if (evt->GetID() == EVT_CMD && evt->nameFrom == L"btn_OK") {
            // The callback runs while this window still exists, so a DoModal inside it can use
            // this window as owner.
            EndDialog(m_onOk ? m_onOk() : 1);
            return TRUE;
        }
        return SHostDialog::_HandleEvent(evt);
    }

private:
    // May be empty; then btn_OK ends with 1.
    std::function<INT_PTR()> m_onOk;
};

// The handle is captured inside the hook because the dialog's window is already gone when DoModal
// returns.
TEST_F(KitTest, ModalEndsWithItsCodeAndReleasesItsWindow) {
    AddLayout(L"box", kBox);
    // The control to click and the end code DoModal must return.
    struct Case {
        const wchar_t* click;
        INT_PTR code;
    };
    for (const Case& c :
         {Case{L"btn_close", 2}, Case{L"btn_OK", 1}, Case{L"idok", 1}, Case{L"idcancel", 2}}) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.click);
        // A fresh dialog per case, because each DoModal destroys its window on return.
        BoxDlg dlg;
        HWND hwnd = 0;
        // Queues one hook for the next modal loop. It runs inside DoModal while the dialog is
        // shown and active.
        driver->OnNextModal([&](SHostDialog& d) {
            hwnd = d.m_hWnd;
            EXPECT_TRUE(d.IsWindowVisible());
            EXPECT_EQ(GetActiveWindow(), d.m_hWnd);
            driver->Click(d, c.click);
        });
        EXPECT_EQ(dlg.DoModal(0), c.code);
        EXPECT_TRUE(dlg.controlsAtInit);
        // Both the raw handle and the object report the window destroyed.
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(dlg.IsWindow());
    }
    // WM_CLOSE ends with 2.
    BoxDlg closed;
    // The close is posted into the running loop and handled after the hook returns.
    driver->OnNextModal([](SHostDialog& d) { d.PostMessage(WM_CLOSE); });
    EXPECT_EQ(closed.DoModal(0), 2);
}

// A dialog that ends before its loop goes idle leaves its answer for the next loop; a forgotten
// answer is gone, and one that ran cannot be forgotten.
TEST_F(KitTest, AnswerOfADialogThatEndedFirstCanBeForgotten) {
    AddLayout(L"box", kBox);
    int staleRuns = 0;
    // OnNextModal returns an id that ForgetAnswer uses to withdraw this hook before it runs.
    const uint64_t stale = driver->OnNextModal([&](SHostDialog&) { ++staleRuns; });
    // Ends during its initialisation, before its loop runs.
    struct EndsAtOnce : BoxDlg {
        BOOL ProcessWindowMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
            if (msg == WM_INITDIALOG)
                EndDialog(7);
            return BoxDlg::ProcessWindowMessage(h, msg, wp, lp, r);
        }
    } ended;
    // DoModal still returns the early code even though no hook answered.
    EXPECT_EQ(ended.DoModal(0), 7);
    EXPECT_EQ(staleRuns, 0);
    // The unused hook stays queued for the next modal.
    EXPECT_EQ(app->PendingModalHooks(), 1u);
    EXPECT_TRUE(driver->ForgetAnswer(stale));
    // The hook is already removed, so a second forget fails.
    EXPECT_FALSE(driver->ForgetAnswer(stale));

    int ownRuns = 0;
    const uint64_t own = driver->OnNextModal([&](SHostDialog& d) {
        ++ownRuns;
        d.EndDialog(1);
    });
    BoxDlg next;
    EXPECT_EQ(next.DoModal(0), 1);
    EXPECT_EQ(staleRuns, 0);
    // The stale hook never ran, and this one ran exactly once.
    EXPECT_EQ(ownRuns, 1);
    // A hook that has run cannot be withdrawn, and none remain queued.
    EXPECT_FALSE(driver->ForgetAnswer(own));
    EXPECT_EQ(app->PendingModalHooks(), 0u);
}

// A dialog hears of its loop's first idle once, shown, before the hooks answer it.
TEST_F(KitTest, DialogHearsOfItsFirstIdleOnceBeforeTheHooks) {
    AddLayout(L"box", kBox);
    // Private message used to wake the loop from idle.
    constexpr UINT kPoke = WM_USER + 7;
    // Logs the order of the first-idle notice and the hook, and ends on the third poke.
    struct Watched : BoxDlg {
        std::vector<std::string> seen;
        int pokes = 0;
        // Records whether the window is already visible when the first idle is reported.
        void OnFirstIdle() override { seen.push_back(IsWindowVisible() ? "idle, shown" : "idle"); }
        BOOL ProcessWindowMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) override {
            // Pre-increment ends the dialog on exactly the third poke.
            if (msg == kPoke && ++pokes == 3)
                EndDialog(1);
            return BoxDlg::ProcessWindowMessage(h, msg, wp, lp, r);
        }
    } dlg;
    std::thread poker;
    driver->OnNextModal([&dlg, &poker](SHostDialog&) {
        dlg.seen.push_back("hook");
        // The loop waits, idle, between the pokes.
        poker = std::thread([&dlg] {
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                dlg.PostMessage(kPoke);
            }
        });
    });
    // The third poke ends the dialog with 1.
    EXPECT_EQ(dlg.DoModal(0), 1);
    // Joined before the checks, since the thread holds a reference to dlg.
    poker.join();
    EXPECT_EQ(dlg.pokes, 3);
    // There is one idle entry even though the loop idled between each poke. It comes before the
    // hook and finds the window shown.
    EXPECT_EQ(dlg.seen, (std::vector<std::string>{"idle, shown", "hook"}));
}

// The kit's initialisation must not move a window its WM_INITDIALOG already placed.
TEST_F(KitTest, DialogInitialisationKeepsThePositionItChose) {
    AddLayout(L"box", kBox);
    BoxDlg dlg;
    CRect during;
    driver->OnNextModal([&](SHostDialog& d) {
        during = d.GetWindowRect();
        d.EndDialog(1);
    });
    dlg.DoModal(0);
    // Position 38,237 plus the layout's 300x200 gives 338,437.
    EXPECT_EQ(dlg.rectAtInit, CRect(38, 237, 338, 437));
    // The hook sees the same rectangle, so nothing moved it after init.
    EXPECT_EQ(during, dlg.rectAtInit);
}

TEST_F(KitTest, ModalsNestAndDisableTheirOwners) {
    AddLayout(L"box", kBox);
    BoxDlg inner;
    bool outerEnabledDuringInner = true;
    // Opens the inner modal owned by the outer window and maps any code other than 1 to 99. An
    // outer result of 1 therefore proves the inner ended with 1.
    BoxDlg outer([&]() -> INT_PTR {
        // The expired-membership box opens a second modal before it ends.
        const INT_PTR code = inner.DoModal(outer.m_hWnd);
        return code == 1 ? 1 : 99;
    });
    // Hooks are used in queue order: this one answers the outer dialog, whose btn_OK runs the
    // callback above.
    driver->OnNextModal([&](SHostDialog& d) { driver->Click(d, L"btn_OK"); });
    // Answers the inner dialog while the outer one waits in its btn_OK handler.
    driver->OnNextModal([&](SHostDialog& d) {
        outerEnabledDuringInner = outer.IsHostEnabled() != FALSE;
        // Clicks on the disabled owner do nothing, nor does a close from the window manager.
        driver->Click(outer, L"btn_close");
        // A system close sent to the disabled owner must leave its modal running.
        outer.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        EXPECT_TRUE(outer.IsModalRunning());
        // idok ends the inner modal with 1, which the outer callback turns into 1.
        driver->Click(d, L"idok");
    });
    // Had the btn_close click on the disabled owner acted, this would be 2.
    EXPECT_EQ(outer.DoModal(0), 1);
    EXPECT_FALSE(outerEnabledDuringInner);
    EXPECT_FALSE(inner.IsWindow());
    // Both queued hooks were consumed.
    EXPECT_EQ(app->PendingModalHooks(), 0u);
}

TEST_F(KitTest, UnansweredModalIsDismissedByTheWatchdog) {
    AddLayout(L"box", kBox);
    // With no hook queued, the watchdog ends the modal after the set time.
    app->SetModalWatchdog(30);
    BoxDlg dlg;
    // The watchdog ends the modal with IDCANCEL and counts one timeout.
    EXPECT_EQ(dlg.DoModal(0), IDCANCEL);
    EXPECT_EQ(app->GetModalTimeouts(), 1);
}

TEST_F(KitTest, MenusPostTheChosenCommandToTheOwner) {
    AddLayout(L"box", kBox);
    // Four entries: item 3, a separator, item 2 whose text comes from an attribute, and item 1.
    res.Add(L"SMENU", L"menu_tray", R"(<menu><item id="3">切换用户</item><sep/>
        <item id="2" text="显示窗口"/><item id="1">退出</item></menu>)");
    // Loaded below with a lower-case type prefix; the load is expected to succeed.
    res.Add(L"SMENUEX", L"menu_Menu",
            R"(<menu><item id="4">代理日志</item><item id="5">服务开启</item>
        <item id="6">使用帮助</item><item id="1">退出程序</item></menu>)");
    BoxDlg owner;
    // A modeless owner, so posted menu commands wait in its queue until pumped.
    ASSERT_NE(owner.Create(0), 0u);
    SMenu menu;
    ASSERT_TRUE(menu.LoadMenu(L"SMENU:menu_tray"));
    // The separator counts as an item: 3 items plus 1 separator give 4.
    ASSERT_EQ(menu.GetItems().size(), 4u);
    EXPECT_EQ(menu.GetItems()[2].text, L"显示窗口");
    EXPECT_TRUE(menu.GetItems()[1].separator);
    std::vector<SStringW> texts;
    // The menu hook sees every item and chooses id 2.
    driver->OnNextMenu([&](const std::vector<SMenuItemInfo>& items) -> UINT {
        for (const auto& i : items)
            texts.push_back(i.text);
        return 2;
    });
    // Without TPM_RETURNCMD the call returns TRUE and posts the chosen id to the owner.
    EXPECT_TRUE(menu.TrackPopupMenu(0, 10, 20, owner.m_hWnd));
    EXPECT_TRUE(owner.commands.empty());  // posted, not yet handled
    // Delivers the posted WM_COMMAND, which records 2.
    driver->PumpIdle();
    EXPECT_EQ(owner.commands, std::vector<UINT>{2});
    EXPECT_EQ(texts.size(), 4u);
    // Dismissed: nothing is delivered.
    driver->OnNextMenu([](const std::vector<SMenuItemInfo>&) -> UINT { return 0; });
    EXPECT_FALSE(menu.TrackPopupMenu(0, 10, 20, owner.m_hWnd));
    driver->PumpIdle();
    EXPECT_EQ(owner.commands.size(), 1u);
    // The extended menu is loaded again at every use; TPM_RETURNCMD returns the id.
    SMenuEx ex;
    ASSERT_TRUE(ex.LoadMenu(L"smenuex:menu_Menu"));
    // Loading twice still leaves 4 items, not 8.
    ASSERT_TRUE(ex.LoadMenu(L"smenuex:menu_Menu"));
    EXPECT_EQ(ex.GetItems().size(), 4u);
    // Picks the fourth item, whose id is 1.
    driver->OnNextMenu([](const std::vector<SMenuItemInfo>& items) { return items[3].id; });
    // With TPM_RETURNCMD the id itself comes back instead of being posted.
    EXPECT_EQ(ex.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner.m_hWnd, 100), 1u);
    // An unknown menu name fails to load.
    EXPECT_FALSE(ex.LoadMenu(L"SMENUEX:nosuchmenu"));
}

// A display's menu presenter is a fallback: an answer a test queued later still comes first.
TEST_F(KitTest, QueuedMenuAnswersComeBeforeTheDisplaysPresenter) {
    AddLayout(L"box", kBox);
    res.Add(L"SMENU", L"menu_tray", R"(<menu><item id="1">一</item><item id="2">二</item></menu>)");
    BoxDlg owner;
    ASSERT_NE(owner.Create(0), 0u);
    int presented = 0;
    // Counts its calls and always answers 1.
    const auto present = [&presented](const SModalInfo&) -> INT_PTR {
        ++presented;
        return 1;
    };
    // Registered before the queued answer below, yet only used when nothing is queued.
    app->AddFallbackModalHook(SModalInfo::kMenu, present);
    driver->OnNextMenu([](const std::vector<SMenuItemInfo>&) -> UINT { return 2; });
    SMenu menu;
    ASSERT_TRUE(menu.LoadMenu(L"SMENU:menu_tray"));
    // The queued answer 2 wins, and the presenter is not called.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner.m_hWnd), 2u);
    EXPECT_EQ(presented, 0);
    // Nothing queued: the presenter answers.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner.m_hWnd), 1u);
    // The presenter answered exactly once.
    EXPECT_EQ(presented, 1);
}

TEST_F(KitTest, TrayIconAddedByTheProgramAndRemovedWithTheWindow) {
    AddLayout(L"box", kBox);
    res.Add(L"SMENU", L"login_menu_tray",
            R"(<menu><item id="7">显示窗口</item><item id="6">退出</item></menu>)");
    BoxDlg dlg;
    driver->OnNextModal([&](SHostDialog& d) {
        // The icon comes from the layout's shellnotifyicon with id 111.
        auto* icon = d.FindChildByID2<SShellNotifyIcon>(111);
        ASSERT_NE(icon, nullptr);
        // cbSize is expected to equal kNotifyIconDataSize.
        EXPECT_EQ(icon->GetNotifyData().cbSize, kNotifyIconDataSize);
        icon->SetTip(L"棱枫代理:1.0.3.0");
        // The first add succeeds. A second add of the same window and id fails, leaving one icon.
        EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
        EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, icon->GetIconData()));
        ASSERT_EQ(app->GetTray().GetIcons().size(), 1u);
        EXPECT_EQ(app->GetTray().GetIcons()[0].tip, L"棱枫代理:1.0.3.0");
        // Left press: minimise, then restore.
        driver->TrayClick(d.m_hWnd, 111, false);
        EXPECT_TRUE(d.IsIconic());
        driver->TrayClick(d.m_hWnd, 111, false);
        EXPECT_FALSE(d.IsIconic());
        EXPECT_EQ(GetActiveWindow(), d.m_hWnd);
        // A re-created taskbar gets the icon back.
        app->GetTray().TaskbarCreated();
        EXPECT_TRUE(app->GetTray().HasIcon(d.m_hWnd, 111));
        // Right press: the menu, whose choice reaches the window.
        driver->OnNextMenu([](const std::vector<SMenuItemInfo>& items) { return items[1].id; });
        driver->TrayClick(d.m_hWnd, 111, true);
        // The command is already in commands when DoModal returns.
        d.EndDialog(1);
    });
    dlg.DoModal(0);
    EXPECT_EQ(dlg.commands, std::vector<UINT>{6});
    driver->PumpIdle();  // the controls go once nothing is being handled
    // The icon is removed along with the window's controls.
    EXPECT_TRUE(app->GetTray().GetIcons().empty());
}

TEST_F(KitTest, HostWindowOperations) {
    AddLayout(L"box", kBox);
    // Records every WM_MOVE position. Returning FALSE leaves the message to default handling.
    struct MoveHost : SHostWnd {
        MoveHost() : SHostWnd(L"LAYOUT:box") {}
        std::vector<CPoint> moves;
        BOOL ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) override {
            if (msg == WM_MOVE)
                moves.emplace_back(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            return FALSE;
        }
    } host;
    // Work area 1920x1040, used by CenterWindow and SPI_GETWORKAREA below.
    app->SetWorkArea(CRect(0, 0, 1920, 1040));
    // Created hidden at 5,6, producing exactly one WM_MOVE.
    ASSERT_NE(host.Create(0, 5, 6), 0u);
    EXPECT_EQ(host.moves, std::vector<CPoint>{CPoint(5, 6)});
    EXPECT_FALSE(host.IsWindowVisible());
    // Centring a 300x200 window in 1920x1040 gives left (1920-300)/2 = 810 and top (1040-200)/2 =
    // 420.
    host.CenterWindow();
    EXPECT_EQ(host.GetWindowRect(), CRect(810, 420, 1110, 620));
    EXPECT_EQ(host.moves.back(), CPoint(810, 420));
    RECT rc{};
    // The Win32 call reports the same rectangle as the host.
    EXPECT_TRUE(GetWindowRect(host.m_hWnd, &rc));
    EXPECT_EQ(CRect(rc), host.GetWindowRect());
    RECT work{};
    // SPI_GETWORKAREA returns the area set above.
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(CRect(work), CRect(0, 0, 1920, 1040));

    // SWP_SHOWWINDOW also shows the hidden window.
    EXPECT_TRUE(SetWindowPos(host.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW));
    EXPECT_TRUE(host.IsTopmost());
    EXPECT_TRUE(host.IsWindowVisible());
    SetWindowPos(host.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    EXPECT_FALSE(host.IsTopmost());
    const size_t moves = host.moves.size();
    // Moving from 810,420 to 100,100 produces one WM_MOVE.
    host.MoveWindow(100, 100, 300, 200);
    EXPECT_EQ(host.moves.size(), moves + 1);
    host.MoveWindow(100, 100, 300, 200);  // no change, no WM_MOVE
    EXPECT_EQ(host.moves.size(), moves + 1);

    // Close to the tray: minimised, then hidden; restored by SC_RESTORE.
    host.ShowWindow(SW_MINIMIZE);
    // Hiding a minimised window leaves it minimised but invisible.
    host.ShowWindow(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(host.m_hWnd));
    EXPECT_TRUE(IsIconic(host.m_hWnd));
    // SC_RESTORE both shows and un-minimises.
    host.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_TRUE(host.IsWindowVisible());
    EXPECT_FALSE(host.IsIconic());
    host.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(host.IsIconic());

    // Animations: recorded, and their end state applied at once.
    host.AnimateHostWindow(220, AW_SLIDE | AW_HIDE | AW_HOR_NEGATIVE);
    EXPECT_FALSE(host.IsWindowVisible());
    // Without AW_HIDE the window is shown.
    host.AnimateHostWindow(200, AW_SLIDE | AW_VER_NEGATIVE);
    EXPECT_TRUE(host.IsWindowVisible());
    ASSERT_EQ(host.GetAnimations().size(), 2u);
    // AW_SLIDE 0x40000, AW_HIDE 0x10000 and AW_HOR_NEGATIVE 0x2 combine to 0x50002.
    EXPECT_EQ(host.GetAnimations()[0].flags, 0x50002u);
    EXPECT_EQ(host.GetAnimations()[1].ms, 200u);

    // Clearing every bit and adding WS_POPUP replaces the whole style.
    host.ModifyStyle(0xFFFFFFFF, WS_POPUP);
    host.ModifyStyle(0, WS_MINIMIZEBOX);
    EXPECT_EQ(host.GetStyle(), WS_POPUP | WS_MINIMIZEBOX);

    // WM_CLOSE destroys a plain host window.
    const HWND hwnd = host.m_hWnd;
    host.SendMessage(WM_CLOSE);
    EXPECT_FALSE(IsWindow(hwnd));
    // A destroyed handle cannot be shown.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
}

// A window the program keeps names its close control: the system close raises that control's
// command (subscribers and the host's event map see a click) instead of destroying the window.
TEST_F(KitTest, SystemCloseRaisesTheNamedCloseCommandInsteadOfDestroying) {
    AddLayout(L"box", kBox);
    class Kept : public SHostWnd {
    public:
        Kept() : SHostWnd(L"LAYOUT:box") {}
        // Records every command's source and hides the window, leaving it alive for the test to
        // check.
        BOOL _HandleEvent(EventArgs* evt) override {
            if (evt->GetID() != EVT_CMD)
                return FALSE;
            commands.push_back(evt->nameFrom);
            ShowWindow(SW_HIDE);
            return TRUE;
        }
        std::vector<SStringW> commands;
    };
    // For each close command, the commands one system close must raise.
    const struct {
        const wchar_t* closeCommand;
        std::vector<SStringW> commands;  // raised by one system close
    } cases[] = {
        {L"btn_close", {L"btn_close"}},
        {L"btn_OK", {L"btn_OK"}},
        {L"no_such_control", {}},  // named but missing: the window stays, nothing runs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SStringW(c.closeCommand).c_str());
        Kept host;
        // Set before Create.
        host.SetCloseCommand(c.closeCommand);
        ASSERT_NE(host.Create(0), 0u);
        int subscribed = 0;
        // The subscriber returns false, so the click still reaches the host's _HandleEvent.
        if (SWindow* target = host.FindChildByName(c.closeCommand))
            target->subscribeEvent(EVT_CMD, Subscriber([&subscribed](EventArgs*) {
                                       ++subscribed;
                                       return false;
                                   }));
        host.ShowWindow(SW_SHOW);
        host.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
        // The window survives in every case, including the missing control.
        EXPECT_TRUE(host.IsWindow());
        EXPECT_EQ(host.commands, c.commands);
        // The subscriber ran once for each command raised.
        EXPECT_EQ(subscribed, static_cast<int>(c.commands.size()));
        // Kept hides itself on a command; with nothing raised, it stays shown.
        EXPECT_EQ(host.IsWindowVisible(), c.commands.empty() ? TRUE : FALSE);
        // It still works afterwards: shown again, its controls there.
        host.ShowWindow(SW_SHOW);
        EXPECT_NE(host.FindChildByName(L"btn_close"), nullptr);
        // Destroyed so each case starts with a new window.
        host.DestroyWindow();
    }
}

TEST_F(KitTest, CenteringOnAVisibleOwner) {
    AddLayout(L"box", kBox);
    // A 100x50 window to centre.
    AddLayout(L"small", R"(<SOUI size="100,50"><root/></SOUI>)");
    SHostWnd owner(L"LAYOUT:box");
    // The owner is created hidden at 100,100.
    ASSERT_NE(owner.Create(0, 100, 100), 0u);
    SHostWnd child(L"LAYOUT:small");
    ASSERT_NE(child.Create(owner.m_hWnd), 0u);
    child.CenterWindow();  // the owner is hidden: the work area
    // (1920-100)/2 = 910 and (1040-50)/2 = 495, matching a 1920x1040 work area.
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(910, 495));
    owner.ShowWindow(SW_SHOW);
    child.CenterWindow();
    // The owner spans 100,100 to 400,300, centred at 250,200. Subtracting half of 100x50 gives
    // 200,175.
    EXPECT_EQ(child.GetWindowRect().TopLeft(), CPoint(200, 175));
}

}  // namespace
