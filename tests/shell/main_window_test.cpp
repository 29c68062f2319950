// The main window: initialisation, the companions, every connection event as its UI state
// (with the four pictures as golden screenshots), the connect / break / switch road against
// the devserver, the timed node change and the hot key.
#include <gtest/gtest.h>

#include "common/user_state.h"
#include "controls_fixture.h"
#include "core/core_states.h"
#include "devserver/handlers/endpoints.h"
#include "kit/sdl/ssdl_backend.h"
#include "kit/stray.h"
#include "main_fixture.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "service/notice_info.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/notice/notice_wnd.h"
#include "ui/shell/offline/offline_wnd.h"
#include "ui/shell/view/view_messages.h"

namespace maintest {
namespace {

using SOUI::CPoint;
using SOUI::CRect;
using SOUI::CSize;

class MainWindow : public MainDlgTest {};

TEST_F(MainWindow, InitialisationShowsTheIdleStateUserTrayAndChildren) {
    LogIn();
    OpenMain();
    EXPECT_EQ(Text(L"btn_username"), "demo");
    EXPECT_TRUE(Shown(L"name_main_brimla"));
    EXPECT_FALSE(Shown(L"name_main_sucess"));
    EXPECT_FALSE(Shown(L"name_main_gif"));
    EXPECT_FALSE(Shown(L"name_main_break_win"));
    EXPECT_TRUE(Shown(L"name_main_connecting_btn"));
    EXPECT_EQ(Colour(L"name_lie_select"), "#009bff");
    EXPECT_EQ(Colour(L"name_hun_select"), "#ffffff");
    EXPECT_EQ(Text(L"starting_infor_ip"), "IP：" + plat::WideToUtf8(g_strClientIp.str()));
    EXPECT_EQ(Main().GetStyle(), static_cast<DWORD>(WS_POPUP | WS_MINIMIZEBOX));

    // The tray icon with the title and version as its tip.
    bool icon = false;
    for (const auto& i : App().GetTray().GetIcons())
        if (i.hwnd == Main().GetHostHwnd() && i.id == CMainDlg::kTrayIconId) {
            icon = true;
            EXPECT_EQ(i.tip.str().rfind(L"棱枫代理:", 0), 0u);
        }
    EXPECT_TRUE(icon);
    EXPECT_EQ(CClientFacade::GetInstance()->ReadMainWindowHandle(), Main().GetHostHwnd());
    EXPECT_EQ(Core().Views().Get(ViewSlot::kMain), static_cast<IView*>(&Main()));
    EXPECT_EQ(ChildCalls().front(), "CreateInfor");
    EXPECT_TRUE(Called("CreateOthers"));
    ASSERT_NE(Main().GetUserNameMenu(), nullptr);
    EXPECT_FALSE(Main().GetUserNameMenu()->IsWindowVisible());
}

TEST_F(MainWindow, UserNameIsCutAfterNineCharacters) {
    const struct {
        const wchar_t* name;
        const char* shown;
    } cases[] = {{L"abcdefghi", "abcdefghi"}, {L"abcdefghij", "abcdefghi... "}};
    LogIn();
    for (const auto& c : cases) {
        CloseMain();  // before the name its push worker reads changes
        g_strUserName = c.name;
        OpenMain();
        EXPECT_EQ(Text(L"btn_username"), c.shown) << plat::WideToUtf8(c.name);
        Driver().Hover(Main(), L"btn_username");
        Driver().AdvanceTime(1000);
        EXPECT_EQ(Attr(L"btn_username", L"tip"), plat::WideToUtf8(c.name));
    }
}

TEST_F(MainWindow, CompanionsFollowTheWindow) {
    LogIn();
    OpenMain();
    ClearCalls();
    Driver().MoveHost(Main(), 200, 100);
    const CRect rc = Main().GetWindowRect();
    EXPECT_TRUE(
        Called("MoveInfor:" + std::to_string(rc.right - 10) + "," + std::to_string(rc.top)));
    const CRect menu = Main().GetUserNameMenu()->GetWindowRect();
    EXPECT_EQ(menu.left, rc.left + 50);
    EXPECT_EQ(menu.top, rc.top + 38);
    EXPECT_EQ(menu.Width(), 290);
}

TEST_F(MainWindow, TheWindowAndItsCompanionsStayWholeOnSmallScreens) {
    const CSize inforSize(580, 550);
    struct Case {
        CRect area;
        CPoint main;  // where the program puts the main window
        CPoint infor;
    };
    const Case cases[] = {
        // Room beside the centred window.
        {CRect(0, 0, 1920, 1040), CPoint(785, 245), CPoint(1125, 245)},
        // The pair moved left together.
        {CRect(0, 0, 1280, 800), CPoint(360, 125), CPoint(700, 125)},
        {CRect(0, 0, 1024, 768), CPoint(104, 109), CPoint(444, 109)},
        // No room for both: the main window at the bottom right, the information window at the
        // top over its upper left part.
        {CRect(0, 0, 800, 600), CPoint(450, 48), CPoint(0, 0)},
    };
    auto inside = [](const CRect& rc, const CRect& area) {
        return rc.left >= area.left && rc.top >= area.top && rc.right <= area.right &&
               rc.bottom <= area.bottom;
    };
    // The bottom bar's buttons are not under the information window.
    auto expectBarClear = [&] {
        const CRect main = Main().GetWindowRect();
        for (const wchar_t* name : {L"name_menu_btn", L"name_AccountCenter_btn"}) {
            const SOUI::SWindow* button = Main().FindChildByName(name);
            ASSERT_NE(button, nullptr);
            CRect onScreen = button->GetWindowRect();
            onScreen.OffsetRect(main.left, main.top);
            EXPECT_TRUE((onScreen & InforRect()).IsRectEmpty())
                << plat::WideToUtf8(name) << " at " << onScreen.left << "," << onScreen.top;
        }
    };
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.right);
        App().SetWorkArea(c.area);
        InforRect() = CRect(CPoint(0, 0), inforSize);
        OpenMain();
        const CRect main = Main().GetWindowRect();
        EXPECT_TRUE(inside(main, c.area));
        EXPECT_EQ(main.TopLeft(), c.main);
        EXPECT_TRUE(inside(InforRect(), c.area));
        EXPECT_EQ(InforRect().TopLeft(), c.infor);
        expectBarClear();

        // Dragged to the right edge: the information window goes to the other side, or stays
        // on the screen over the main window; the account menu stays on the screen too.
        Driver().MoveHost(Main(), c.area.right - 200, c.area.bottom - 300);
        EXPECT_TRUE(inside(InforRect(), c.area));
        EXPECT_TRUE(inside(Main().GetUserNameMenu()->GetWindowRect(), c.area));

        // Hidden, the information window comes back after a drop with the pair whole again.
        Children().inforVisible = false;
        ClearCalls();
        Event(6);
        EXPECT_TRUE(Called("InforPage:0"));
        EXPECT_TRUE(inside(Main().GetWindowRect(), c.area));
        EXPECT_TRUE(inside(InforRect(), c.area));
        expectBarClear();
        if (c.area.right >= 1024) {
            const CRect back = Main().GetWindowRect();
            EXPECT_TRUE(InforRect().left == back.right - 10 || InforRect().right == back.left + 10);
        }
    }
}

// The windows the program opens over or beside the main window by itself (the information
// window beside it, the notice pop-up in the screen's corner, the off-line windows over it)
// leave its title bar and connect buttons uncovered wherever the screen has room for that;
// on a large screen the notice and the information window lie where they always did.
TEST_F(MainWindow, WindowsItOpensLeaveItsTitleBarAndConnectButtonsUncovered) {
    const CSize inforSize(580, 550);
    const CSize noticeSize(316, 216);
    struct Case {
        std::vector<CRect> screens;  // the work areas, the primary first
        CPoint dragTo;               // where the user drags the main window (none: 0,0)
        bool inforClear;             // the screen has room for the pair side by side
        bool noticeInCorner;         // the corner is clear: the notice lies there
    };
    const CRect large(0, 0, 1920, 1040);
    const Case cases[] = {
        {{CRect(0, 0, 800, 600)}, CPoint(), false, false},
        {{CRect(0, 0, 800, 560)}, CPoint(), false, false},  // a 40 px panel
        {{CRect(0, 0, 1024, 768)}, CPoint(), true, true},
        {{large}, CPoint(), true, true},
        // Dragged to the bottom right corner: the notice moves off it.
        {{large}, CPoint(1560, 480), true, false},
        // On a second, small screen on the right: the notice pops up in that screen's corner.
        {{large, CRect(1920, 0, 2944, 768)}, CPoint(2500, 200), true, false},
    };
    auto onScreen = [&](const wchar_t* name) {
        const SOUI::SWindow* control = Main().FindChildByName(name);
        EXPECT_NE(control, nullptr) << plat::WideToUtf8(name);
        CRect rc = control ? control->GetWindowRect() : CRect();
        rc.OffsetRect(Main().GetWindowRect().left, Main().GetWindowRect().top);
        return rc;
    };
    auto expectUncovered = [&](const char* what, const CRect& rc) {
        const CRect main = Main().GetWindowRect();
        // Within the 10 px the information window may overlap at the sides (the shadow).
        const CRect title(main.left + 10, main.top, main.right - 10, onScreen(L"btn_close").bottom);
        EXPECT_TRUE((rc & title).IsRectEmpty()) << what << " over the title bar";
        for (const wchar_t* button :
             {L"name_main_one_key_IP_btn", L"name_main_break_btn", L"name_main_change_IP_btn"})
            EXPECT_TRUE((rc & onScreen(button)).IsRectEmpty())
                << what << " over " << plat::WideToUtf8(button);
    };
    auto inside = [](const CRect& rc, const CRect& area) {
        return rc.left >= area.left && rc.top >= area.top && rc.right <= area.right &&
               rc.bottom <= area.bottom;
    };
    LogIn();
    for (const Case& c : cases) {
        const CRect& last = c.screens.back();
        SCOPED_TRACE(testing::Message() << c.screens.size() << " screens, the last " << last.right
                                        << "x" << last.bottom);
        App().SetWorkAreas(c.screens);
        InforRect() = CRect(CPoint(0, 0), inforSize);
        OpenMain();
        if (c.dragTo != CPoint()) {
            Driver().MoveHost(Main(), c.dragTo.x, c.dragTo.y);
            EXPECT_EQ(Main().GetWindowRect().TopLeft(), c.dragTo);
        }
        const CRect area = Main().GetScreenWorkArea();
        EXPECT_EQ(area, last);
        EXPECT_TRUE(inside(InforRect(), area));
        if (c.inforClear)
            expectUncovered("the information window", InforRect());

        CNoticeWnd notice;
        ASSERT_NE(notice.Create(Main().GetHostHwnd()), 0u);
        notice.SendMessage(WM_INITDIALOG);
        notice.CenterWindow();
        notice.ShowWindow(SW_HIDE);
        NoticeInfo info;
        info.title = L"维护通知";
        info.content = L"系统维护";
        notice.ShowNotice(info);
        const CRect shown = notice.GetWindowRect();
        EXPECT_TRUE(notice.IsWindowVisible());
        EXPECT_EQ(shown.Size(), noticeSize);
        EXPECT_TRUE(inside(shown, area));
        const CPoint corner(area.right - noticeSize.cx - 20, area.bottom - noticeSize.cy);
        EXPECT_EQ(shown.TopLeft() == corner, c.noticeInCorner);
        expectUncovered("the notice", shown);
        notice.DestroyWindow();

        const CRect main = Main().GetWindowRect();
        g_nMainWndLeft = main.left;
        g_nMainWndTop = main.top;
        COffLineWnd offline;
        ASSERT_NE(offline.Create(Main().GetHostHwnd()), 0u);
        offline.SendMessage(WM_INITDIALOG);
        offline.CenterWindow();
        offline.ShowWindow(SW_HIDE);
        offline.ShowOffline(Main().GetHostHwnd());
        // Over the main window, where its place puts it, moved up off the connect button.
        EXPECT_EQ(offline.GetWindowRect().left, main.left + 23);
        EXPECT_LE(offline.GetWindowRect().top, main.top + 247);
        EXPECT_TRUE(inside(offline.GetWindowRect(), main));
        expectUncovered("the off-line window", offline.GetWindowRect());
        offline.DestroyWindow();

        COffLineWnd200 offline200([](int) {});
        ASSERT_NE(offline200.Create(Main().GetHostHwnd()), 0u);
        offline200.SendMessage(WM_INITDIALOG);
        offline200.CenterWindow();
        offline200.ShowWindow(SW_HIDE);
        offline200.ShowOffline(Main().GetHostHwnd());
        EXPECT_EQ(offline200.GetWindowRect().left, main.left + 38);
        EXPECT_TRUE(inside(offline200.GetWindowRect(), main));
        expectUncovered("the multi-device off-line window", offline200.GetWindowRect());
        offline200.DestroyWindow();
    }
}

TEST_F(MainWindow, EachConnectionEventSelectsItsState) {
    LogIn();
    OpenMain();
    g_strPublicIp = L"203.0.113.77";
    g_strPublicIpLocation = L"广东 深圳 电信";
    g_nLastDialError = 691;
    struct Case {
        int code;
        intptr_t value;
        bool connectedBefore;
        const char* oneKey;   // text of the one-key button ("" when hidden)
        const char* picture;  // the picture shown
        bool breakGroup;
        const char* offline;  // the off-line tip shown, "" for none
    };
    const Case cases[] = {
        {1, 0, false, "连接中...", "name_main_gif", false, ""},
        {3, 0, true, "", "name_main_sucess", true, ""},
        {4, 2, true, "停止代理 2...", "name_main_gif", false, ""},
        {5, 0, false, "一键换IP", "name_main_brimla", false, ""},
        {6, 0, true, "一键换IP", "name_main_brimla", false,
         "检测到代理断开，请更换模式重新连接 谢谢!"},
        {8, 691, false, "一键换IP", "name_main_brimla", false, "错误码: 691 请选择其他模式尝试"},
        {11, 0, false, "一键换IP", "name_main_brimla", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_bConnected = c.connectedBefore ? 1 : 0;
        ClearCalls();
        Event(c.code, c.value);
        if (*c.oneKey) {
            EXPECT_EQ(Text(L"name_main_one_key_IP_btn"), c.oneKey);
        }
        EXPECT_EQ(Shown(L"name_main_connecting_btn"), *c.oneKey != 0);
        for (const wchar_t* picture : {L"name_main_brimla", L"name_main_gif", L"name_main_sucess"})
            EXPECT_EQ(Shown(picture), plat::WideToUtf8(picture) == c.picture);
        EXPECT_EQ(Shown(L"name_main_break_win"), c.breakGroup);
        EXPECT_EQ(Called("Offline"), *c.offline != 0);
        if (*c.offline) {
            EXPECT_EQ(plat::WideToUtf8(g_strOfflineTip.str()), c.offline);
        }
    }
    // The public address is written only while connected.
    g_bConnected = 1;
    Event(3);
    EXPECT_EQ(Text(L"starting_infor"), "归属地：广东 深圳 电信");
    EXPECT_EQ(Text(L"starting_infor_ip"), "IP：203.0.113.77");
    g_bConnected = 0;
    g_strPublicIp = L"198.51.100.1";
    Event(22);
    EXPECT_EQ(Text(L"starting_infor_ip"), "IP：203.0.113.77");
    // Codes outside 1 to 22 change nothing.
    const std::string before = Text(L"name_main_one_key_IP_btn");
    Event(0);
    Event(23);
    EXPECT_EQ(Text(L"name_main_one_key_IP_btn"), before);
}

TEST_F(MainWindow, NoServerAsksToRefreshTheList) {
    LogIn();
    OpenMain();
    // Connected first: the mode radios are disabled; state 6 gives them back as state 4 does.
    g_bConnected = 1;
    Event(3);
    ASSERT_EQ(Attr(L"radia_wnd", L"enable"), "0");
    SOUI::SStringW shown;
    Driver().OnNextModal([&shown](SOUI::SHostDialog& box) {
        if (SOUI::SWindow* tip = box.FindChildByName(L"register_tip"))
            shown = tip->GetWindowText();
        box.EndDialog(IDOK);
    });
    Event(7);
    EXPECT_EQ(shown, SOUI::SStringW(L"请重新刷新服务器列表"));
    EXPECT_TRUE(Shown(L"name_main_brimla"));
    EXPECT_EQ(Attr(L"radia_wnd", L"enable"), "1");
    EXPECT_EQ(g_bConnected.load(), 0);
}

TEST_F(MainWindow, GoldenConnectionStates) {
    LogIn();
    g_userInfo.strLocation = L"广东 深圳 联通";
    g_strClientIp = L"1.0.1.7";
    OpenMain();
    auto* sdl = Kit().Sdl();
    ASSERT_NE(sdl, nullptr);
    g_strPublicIp = L"203.0.113.77";
    g_strPublicIpLocation = L"广东 深圳 电信";
    const struct {
        const char* name;
        std::function<void()> reach;
    } states[] = {
        {"main_idle.png", [] {}},
        {"main_connecting.png",
         [this] {
             Event(1);
             Driver().AdvanceTime(100);
         }},
        {"main_connected.png",
         [this] {
             g_bConnected = 1;
             Event(3);
         }},
        {"main_failed.png", [this] { Event(8); }},
    };
    for (const auto& s : states) {
        s.reach();
        Driver().PumpIdle();
        auto shot = sdl->Snapshot(Main().GetHostHwnd());
        ASSERT_TRUE(shot);
        EXPECT_TRUE(ctrls_test::MatchesGolden(*shot, s.name)) << s.name;
    }
}

TEST_F(MainWindow, TimedChangeNeverArmsBelowTheMinimumAndSwitchesOnlyWhenConnected) {
    LogIn();
    OpenMain();
    g_bTimedIpSwitch = 1;
    g_bHotkeyIpSwitch = 1;
    g_nIpSwitchInterval = 3;  // below what the settings page allows
    g_bConnected = 1;
    Event(3);
    EXPECT_EQ(g_bIpSwitchTimerOn.load(), 1);
    EXPECT_EQ(Attr(L"name_main_change_IP_btn", L"accel"), "");  // the timer replaces the hot key
    g_bConnected = 1;
    Driver().AdvanceTime(3000);
    EXPECT_EQ(g_bConnected.load(), 1) << "the timer fired before the minimum interval";
    Driver().AdvanceTime(CMainDlg::kMinIpSwitchSeconds * 1000 - 3000);
    EXPECT_EQ(g_bConnected.load(), 0) << "the timer did not switch";
    // A later connect keeps the running timer and the hot key.
    g_bConnected = 1;
    Event(3);
    EXPECT_EQ(Attr(L"name_main_change_IP_btn", L"accel"), "ctrl+n");
    // The break kills it.
    Driver().Click(Main(), L"name_main_break_btn");
    EXPECT_EQ(g_bIpSwitchTimerOn.load(), 0);
}

TEST_F(MainWindow, ChangeIpWhileNotConnectedDoesNothing) {
    LogIn();
    OpenMain();
    g_bConnected = 1;
    Event(3);
    g_bConnected = 0;
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_change_IP_btn"));
    Driver().PumpIdle();
    EXPECT_EQ(Core().GetState(), CONN_STATE_IDLE);
}

TEST_F(MainWindow, ConnectSwitchAndBreakAgainstTheService) {
    LogIn();
    OpenMain();
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    EXPECT_EQ(Text(L"name_main_one_key_IP_btn"), "连接中...");
    ASSERT_TRUE(
        PumpUntil([this] { return Shown(L"name_main_sucess") && !g_strPublicIp.IsEmpty(); }));
    ASSERT_TRUE(PumpUntil([this] { return Text(L"starting_infor_ip") != "IP："; }));
    EXPECT_EQ(Text(L"starting_infor_ip"), "IP：" + plat::WideToUtf8(g_strPublicIp.str()));
    EXPECT_EQ(Attr(L"radia_wnd", L"enable"), "0");

    // Ctrl+N with the hot key on: the node switch.
    g_bHotkeyIpSwitch = 1;
    Event(3);  // the connected handler sets the hot key
    ASSERT_EQ(Attr(L"name_main_change_IP_btn", L"accel"), "ctrl+n");
    ASSERT_TRUE(Driver().Key(Main(), L"ctrl+n"));
    ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_gif"); }));
    ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_sucess") && g_bConnected != 0; }));

    ASSERT_TRUE(Driver().Click(Main(), L"name_main_break_btn"));
    ASSERT_TRUE(
        PumpUntil([this] { return Text(L"name_main_one_key_IP_btn").rfind("停止代理", 0) == 0; }));
    ASSERT_TRUE(PumpUntil([this] { return Text(L"name_main_one_key_IP_btn") == "一键换IP"; }));
    EXPECT_TRUE(Shown(L"name_main_brimla"));
    EXPECT_EQ(Attr(L"radia_wnd", L"enable"), "1");
}

// After a failed dial the button is back (code 8) while the connect worker still sends its
// error report; a press then is refused by the controller, and the window shows again what it
// showed, the button enabled, instead of "连接中..." with no worker behind it.
TEST_F(MainWindow, ConnectRefusedWhileTheFailedDialIsReportedGivesTheButtonBack) {
    LogIn();
    OpenMain();
    plat::sim::ras::FailNextDial(691);
    // The report waits for its request's time-out (seconds of real time).
    dev->SetFault(devserver::kPathErrorReport, devserver::Fault::Delay(600000));
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    ASSERT_TRUE(PumpUntil([this] { return Called("Offline"); }));
    ASSERT_EQ(Text(L"name_main_one_key_IP_btn"), "一键换IP");
    ASSERT_EQ(Attr(L"name_main_one_key_IP_btn", L"enable"), "1");
    const std::string location = Text(L"starting_infor");
    const std::string address = Text(L"starting_infor_ip");

    plat::LogCapture log;
    ClearCalls();
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    Driver().PumpIdle();
    ASSERT_TRUE(log.Contains(L"连接进行中，忽略")) << "the worker ended before the second press";
    EXPECT_EQ(Text(L"name_main_one_key_IP_btn"), "一键换IP");
    EXPECT_EQ(Attr(L"name_main_one_key_IP_btn", L"enable"), "1");
    EXPECT_EQ(Attr(L"name_main_connecting_btn", L"enable"), "1");
    EXPECT_EQ(Colour(L"name_main_one_key_IP_btn"), "#00baff");
    EXPECT_TRUE(Shown(L"name_main_brimla"));
    EXPECT_EQ(Attr(L"name_main_brimla", L"skin"), "skin_main_failure");
    EXPECT_FALSE(Shown(L"name_main_gif"));
    EXPECT_EQ(Text(L"starting_infor"), location);
    EXPECT_EQ(Text(L"starting_infor_ip"), address);
    EXPECT_EQ(Main().GetUiState(), UI_STATE_FAILED);

    // Once the worker has ended, a press connects.
    dev->ClearFaults();
    ASSERT_TRUE(PumpUntil(
        [this] {
            Driver().Click(Main(), L"name_main_one_key_IP_btn");
            return Text(L"name_main_one_key_IP_btn") != "一键换IP";
        },
        60000));
    ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_sucess"); }));
}

TEST_F(MainWindow, DroppedTunnelShowsTheOffLineWindow) {
    LogIn();
    OpenMain();
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_sucess"); }));
    ASSERT_TRUE(PumpUntil([] { return !plat::sim::ras::List().empty(); }));
    for (const auto& c : plat::sim::ras::List())
        plat::sim::ras::Drop(c.entryName);
    ASSERT_TRUE(PumpUntil([this] { return Called("Offline"); }, 60000));
    EXPECT_EQ(g_strOfflineTip, SOUI::SStringW(L"检测到代理断开，请更换模式重新连接 谢谢!"));
    EXPECT_TRUE(Shown(L"name_main_brimla"));
    EXPECT_EQ(g_nMainWndLeft.load(), Main().GetWindowRect().left);
}

TEST_F(MainWindow, ModeRadiosColourTheirLabelsAndMoveTheInformationWindow) {
    LogIn();
    OpenMain();
    ClearCalls();
    ASSERT_TRUE(Driver().Click(Main(), L"radio2_1"));
    EXPECT_EQ(Colour(L"name_hun_select"), "#009bff");
    EXPECT_EQ(Colour(L"name_lie_select"), "#ffffff");
    EXPECT_TRUE(Called("HideInfor"));
    ASSERT_TRUE(Driver().Click(Main(), L"radio2_2"));
    EXPECT_TRUE(Called("InforPage:0"));
}

}  // namespace
}  // namespace maintest
