/*
 * Builds and runs the main window. Construction starts the push client. The initialisation finds
 * the controls, creates the child windows and the account menu, installs the tray icon, gives the
 * controller hooks that close the push channel and destroy the window, and then starts the push
 * and notice threads. Native messages are routed in ProcessWindowMessage and control events are
 * routed by control name in _HandleEvent. The placement methods keep the information window beside
 * the main window and the account menu below its top, within the work area. The destructor undoes
 * these steps in turn.
 */
#include "ui/shell/main/main_dlg.h"

#include <algorithm>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "kit/sapplication.h"
#include "kit/screen_fit.h"
#include "kit/sevents.h"
#include "kit/sshell_notify_icon.h"
#include "kit/stray.h"
#include "kit/win_api.h"
#include "service/push_channel.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/main/main_tray.h"
#include "ui/shell/view/view_messages.h"

using namespace SOUI;

namespace {

// Pixels by which the information window overlaps the main window's edge; the same value is the
// side margin of the title bar's keep-clear part.
constexpr int kInforOverlap = 10;
// Offset of the account menu's top-left from the main window's top-left, before the menu is fitted
// into the work area.
constexpr int kUserMenuDx = 50;
constexpr int kUserMenuDy = 38;
// The tray icon is added only when its notify record has this size.
constexpr UINT kTrayRecordSize = 952;
// Highest connection code forwarded; codes outside 1..22 are dropped but still answered with 0.
constexpr int kLastConnectionCode = 22;

// A function-local static, so it exists before any SetMainChildrenFactory call; it stays empty
// until one.
MainChildrenFactory& ChildrenFactory() {
    static MainChildrenFactory factory;
    return factory;
}

}  // namespace

void SetMainChildrenFactory(MainChildrenFactory factory) {
    ChildrenFactory() = std::move(factory);
}

// Falls back to the do-nothing base set when no factory is installed or the factory returns null.
std::unique_ptr<IMainChildren> MakeMainChildren() {
    if (ChildrenFactory())
        if (auto children = ChildrenFactory()())
            return children;
    return std::make_unique<IMainChildren>();
}

CMainDlg::CMainDlg()
    : TViewWindow(L"LAYOUT:XML_MAINWND",
                  CWindowView::kForwardConnection | CWindowView::kForwardNodeSelect),
      m_pChildren(MakeMainChildren()),
      m_hPushStop(plat::EventHandle::Create(true, false)) {
    g_bConnected = 0;
    PushStart();
    PushConnect(PushAddress());
}

// The push thread stops first. The controller's hooks are cleared next because their lambdas
// capture this. The tray icon is removed only while the native window still exists.
CMainDlg::~CMainDlg() {
    StopPushThread();
    if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
        core->SetMainWindowHooks({});
    m_pChildren->DestroyAll();
    if (m_pUserNameMenu && m_pUserNameMenu->IsWindow())
        m_pUserNameMenu->DestroyWindow();
    m_pUserNameMenu.reset();
    if (m_pTrayIcon && IsWindow())
        Shell_NotifyIconW(NIM_DELETE, m_pTrayIcon->GetIconData());
    DetachView();
    PushStop();
}

BOOL CMainDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) {
    switch (msg) {
        case WM_INITDIALOG:
            lResult = OnInitDialog();
            return TRUE;
        // Closing only hides the window to the tray; the window is destroyed through the
        // controller's destroyMainWindow hook.
        case WM_CLOSE:
            HideToTray(*this);
            lResult = 0;
            return TRUE;
        // Nothing is placed before initialisation. Returning FALSE lets the default move handling
        // run as well.
        case WM_MOVE:
            // Placed by the program before it shows (not dragged): the pair is kept whole.
            if (m_bInitialized && !IsWindowVisible())
                PlaceOnScreen();
            else if (m_bInitialized)
                MoveCompanions();
            return FALSE;
        case WM_LBUTTONDOWN:
            // Records whether this click is about to hide an open menu, so ToggleUserMenu treats a
            // click on the user-name button as a close rather than reopening the menu.
            if (m_pUserNameMenu) {
                m_bMenuWasOpen = m_pUserNameMenu->IsWindowVisible() ? 1 : 0;
                m_pUserNameMenu->HidePanel();
            }
            return FALSE;
        case WM_VIEW_CONNECTION:
            if (wp >= 1 && wp <= kLastConnectionCode)
                OnConnectionMessage(lp, wp);
            lResult = 0;
            return TRUE;
        case WM_VIEW_NODESELECT:
            lResult = OnNodeSelectMessage();
            return TRUE;
        case WM_COMMAND:
            // Only menu commands (notification code 0) reach OnCommand; control notifications are
            // answered with 0 and dropped.
            if (HIWORD(wp) == 0)
                OnCommand(LOWORD(wp));
            lResult = 0;
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CMainDlg::OnInitDialog() {
    CClientFacade* facade = CClientFacade::GetInstance();
    facade->WriteMainWindowHandle(m_hWnd);
    RegisterView(ViewSlot::kMain);
    // From here WM_MOVE places the window and its companions.
    m_bInitialized = 1;

    if (SWindow* icon = FindChildByID(kTrayIconId))
        m_pTrayIcon = sobj_cast<SShellNotifyIcon>(icon);
    if (m_pTrayIcon) {
        SApplication* app = SApplication::getSingletonPtr();
        // The tip is the application's "title" string, a colon and its "ver" string; it is empty
        // without the application object.
        const SStringW tip =
            app ? app->GetString(L"title") + L":" + app->GetString(L"ver") : SStringW();
        m_pTrayIcon->SetTip(tip);
        if (m_pTrayIcon->GetNotifyData().cbSize == kTrayRecordSize)
            Shell_NotifyIconW(NIM_ADD, m_pTrayIcon->GetIconData());
    }

    ModifyStyle(~static_cast<DWORD>(0), WS_POPUP);
    ModifyStyle(0, WS_MINIMIZEBOX);

    FindControls();
    SetShown(m_pBrimla, true);
    SetShown(m_pSucess, false);
    SetShown(m_pGif, false);
    SetShown(m_pBreakWin, false);
    SetShown(m_pConnectingWin, true);

    m_pChildren->CreateInforWindow(m_hWnd);

    if (m_pUserNameBtn) {
        m_pUserNameBtn->subscribeEvent(EVT_MOUSE_HOVER, Subscriber([this](EventArgs*) {
                                           ShowUserNameTip();
                                           return true;
                                       }));
        SStringW shown = g_strUserName;
        // For example, a 12-character name shows its first 9 characters followed by "... "; a name
        // of 9 or fewer shows whole.
        if (shown.GetLength() > kUserNameShown)
            shown = shown.Left(kUserNameShown) + L"... ";
        m_pUserNameBtn->SetWindowText(shown);
    }

    m_pChildren->CreateOtherWindows(m_hWnd);
    m_pUserNameMenu = std::make_unique<CUserNameMenu>(m_pChildren.get());
    // If Create fails the menu object remains without a window; MoveCompanions and the destructor
    // check IsWindow before using it.
    if (m_pUserNameMenu->Create(m_hWnd)) {
        m_pUserNameMenu->SendMessage(WM_INITDIALOG, 0, 0);
        m_pUserNameMenu->CenterWindow();
        m_pUserNameMenu->ShowWindow(SW_HIDE);
    }

    ApplyRadioColours();
    SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);

    if (CClientCore* core = facade->GetCore()) {
        MainWindowHooks hooks;
        // The destroy hook posts DestroyWindow to the UI thread through InvokeOnUiThread, so the
        // controller may call it from another thread.
        hooks.closePushChannel = [this] { ClosePushChannel(); };
        hooks.destroyMainWindow = [this] {
            if (SApplication* app = SApplication::getSingletonPtr())
                app->InvokeOnUiThread([this] { return static_cast<LRESULT>(DestroyWindow()); });
        };
        core->SetMainWindowHooks(std::move(hooks));
    }

    StartPushThread();
    ShowLocalAddress();
    facade->StartNoticeThread();
    m_bMenuWasOpen = 0;
    return 0;
}

// A pointer is null for each name missing from the layout, and SetShown accepts null.
void CMainDlg::FindControls() {
    m_pBrimla = FindChildByName(L"name_main_brimla");
    m_pSucess = FindChildByName(L"name_main_sucess");
    m_pGif = FindChildByName(L"name_main_gif");
    m_pBreakBtn = FindChildByName(L"name_main_break_btn");
    m_pChangeIpBtn = FindChildByName(L"name_main_change_IP_btn");
    m_pBreakWin = FindChildByName(L"name_main_break_win");
    m_pOneKeyBtn = FindChildByName(L"name_main_one_key_IP_btn");
    m_pConnectingWin = FindChildByName(L"name_main_connecting_btn");
    m_pInfor = FindChildByName(L"starting_infor");
    m_pInforWin = FindChildByName(L"starting_infor_win");
    m_pInforIp = FindChildByName(L"starting_infor_ip");
    m_pStopLink = FindChildByName(L"btn_speedsucess_xing");
    m_pUserNameBtn = FindChildByName(L"btn_username");
    m_pLieLabel = FindChildByName(L"name_lie_select");
    m_pHunLabel = FindChildByName(L"name_hun_select");
    m_pRadioRandom = FindChildByName(L"radio2_1");
    m_pRadioList = FindChildByName(L"radio2_2");
    m_pRadioWnd = FindChildByName(L"radia_wnd");
}

void CMainDlg::SetShown(SWindow* wnd, bool shown) {
    if (wnd)
        wnd->SetAttribute(L"show", shown ? L"1" : L"0");
}

void CMainDlg::ShowUserNameTip() {
    if (m_pUserNameBtn)
        m_pUserNameBtn->SetAttribute(L"tip", g_strUserName);
}

// With an information window of known size it goes where PlaceBeside puts it, clear of the bottom
// bar. Before it has a size it overlaps the right edge: a main window with right 800 and top 100
// gives (790, 100). The account menu keeps its size and is fitted to the work area.
void CMainDlg::MoveCompanions() {
    const CRect rc = GetWindowRect();
    const CRect area = GetScreenWorkArea();
    // Beside the right edge, or where it is whole when there is no room there.
    const CSize infor = m_pChildren->InforSize();
    const CPoint at = infor.cx > 0
                          ? PlaceBeside(rc, infor, kInforOverlap, area, BottomBarHeight()).TopLeft()
                          : CPoint(rc.right - kInforOverlap, rc.top);
    m_pChildren->MoveInfor(at.x, at.y);
    if (m_pUserNameMenu && m_pUserNameMenu->IsWindow()) {
        const CRect menu = FitIntoArea(CRect(CPoint(rc.left + kUserMenuDx, rc.top + kUserMenuDy),
                                             m_pUserNameMenu->GetWindowRect().Size()),
                                       area);
        m_pUserNameMenu->MoveWindow(menu.left, menu.top, menu.Width(), menu.Height(), TRUE);
    }
}

// When the target corner differs, the window moves and the WM_MOVE that follows brings the
// companions along: through this method again while the window is hidden, where the corners now
// match, and through MoveCompanions once it is shown. When the corner already matches, the
// companions are moved here.
void CMainDlg::PlaceOnScreen() {
    const CRect rc = GetWindowRect();
    const CSize infor = m_pChildren->InforSize();
    const CRect area = GetScreenWorkArea();
    const CRect at = infor.cx > 0 ? PlacePair(rc, infor, kInforOverlap, area, BottomBarHeight())
                                  : FitIntoArea(rc, area);
    if (at.TopLeft() != rc.TopLeft())
        SetWindowPos(0, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        MoveCompanions();
}

// Re-placing happens only while the information window is hidden, so it slides in with room beside
// the main window.
void CMainDlg::BringInforBack() {
    if (!m_pChildren->IsInforVisible())
        PlaceOnScreen();
}

// The distance from the higher top of the laid-out bottom buttons to the window's bottom edge. For
// example, height 600 with the higher top at 540 gives 60; with neither button laid out the result
// is 0.
int CMainDlg::BottomBarHeight() {
    const LONG height = GetWindowRect().Height();
    LONG top = height;
    for (const wchar_t* name : {L"name_menu_btn", L"name_AccountCenter_btn"}) {
        const SWindow* button = FindChildByName(name);
        if (button && !button->GetWindowRect().IsRectEmpty())  // laid out
            top = std::min(top, button->GetWindowRect().top);
    }
    return static_cast<int>(height - top);
}

std::vector<CRect> CMainDlg::GetKeepClearParts() {
    // The bounds of the named controls that are laid out.
    auto bounds = [this](std::initializer_list<const wchar_t*> names) {
        CRect all;
        for (const wchar_t* name : names) {
            const SWindow* control = FindChildByName(name);
            if (!control || control->GetWindowRect().IsRectEmpty())
                continue;
            const CRect rc = control->GetWindowRect();
            // The first laid-out rectangle starts the union; each later one widens it, so
            // (0,0,10,10) and (5,5,20,8) give (0,0,20,10).
            all = all.IsRectEmpty()
                      ? rc
                      : CRect(std::min(all.left, rc.left), std::min(all.top, rc.top),
                              std::max(all.right, rc.right), std::max(all.bottom, rc.bottom));
        }
        return all;
    };
    std::vector<CRect> parts;
    // The title bar: the window's top down to its buttons' bottom edge, as wide as the window
    // within the margin a companion beside it overlaps (the shadow).
    const CRect title = bounds({L"btn_username", L"btn_min", L"btn_close"});
    if (!title.IsRectEmpty())
        parts.emplace_back(kInforOverlap, 0, GetWindowRect().Width() - kInforOverlap, title.bottom);
    for (const CRect& part :
         {bounds({L"name_main_one_key_IP_btn", L"name_main_break_btn", L"name_main_change_IP_btn"}),
          bounds({L"name_menu_btn", L"name_AccountCenter_btn"})})
        if (!part.IsRectEmpty())
            parts.push_back(part);
    return parts;
}

// Also publishes the corner in g_nMainWndLeft and g_nMainWndTop, from which the off-line window is
// placed.
void CMainDlg::StoreRect() {
    m_rcSaved = GetWindowRect();
    g_nMainWndLeft = m_rcSaved.left;
    g_nMainWndTop = m_rcSaved.top;
}

// When the main window's press has just hidden an open menu, m_bShown is forced on so this toggle
// hides the menu rather than showing it again. The expiry is refreshed on every toggle, including
// hiding.
void CMainDlg::ToggleUserMenu() {
    if (!m_pUserNameMenu)
        return;
    CUserNameMenu& menu = *m_pUserNameMenu;
    if (m_bMenuWasOpen) {
        m_bMenuWasOpen = 0;
        menu.m_bShown = 1;
    }
    menu.RefreshExpiry();
    if (menu.m_bShown) {
        menu.HidePanel();
    } else {
        menu.ShowWindow(SW_SHOW);
        menu.m_bShown = 1;
    }
}

// Commands are matched by control name, and any name not listed goes to the base class. State
// changes, presses and releases are handled only for the listed sources; everything else falls
// through to the base.
BOOL CMainDlg::_HandleEvent(EventArgs* evt) {
    if (!evt)
        return FALSE;
    const SStringW& name = evt->nameFrom;
    switch (evt->GetID()) {
        case EVT_CMD:
            if (name == L"btn_close") {
                HideToTray(*this);
            } else if (name == L"btn_min") {
                SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
            } else if (name == L"btn_max") {
            } else if (name == L"btn_restore") {
                SendMessage(WM_SYSCOMMAND, SC_RESTORE);
            } else if (name == L"name_main_break_btn") {
                OnBreak();
            } else if (name == L"name_main_change_IP_btn") {
                OnChangeIp();
            } else if (name == L"name_main_one_key_IP_btn") {
                OnOneKeyConnect();
            } else if (name == L"radio2_1") {
                OnModeRandom();
            } else if (name == L"radio2_2") {
                OnModeList();
            } else if (name == L"name_menu_btn") {
                ShowMainMenu();
            } else if (name == L"name_AccountCenter_btn") {
                // The pair is placed on screen before the settings page slides in.
                BringInforBack();
                m_pChildren->ShowInforPage(1);
            } else if (name == L"btn_speedsucess_xing") {
                OnForceStop();
            } else {
                return SHostWnd::_HandleEvent(evt);
            }
            return TRUE;
        case EVT_STATECHANGED:
            if (evt->idFrom == 10000 || evt->idFrom == 10001) {
                OnModeStateChanged(evt);
                return TRUE;
            }
            break;
        case EVT_LBUTTONDOWN:
            // Start at log-on toggles on the press, not on the release.
            if (name == L"start_name") {
                ToggleAutoStart();
                return TRUE;
            }
            break;
        case EVT_LBUTTONUP:
            if (name == L"btn_username") {
                ToggleUserMenu();
                return TRUE;
            }
            break;
        default:
            break;
    }
    return SHostWnd::_HandleEvent(evt);
}
