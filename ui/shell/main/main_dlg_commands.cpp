// The main window's commands: the main and tray menus, switching the user, the help page,
// start with Windows and the exit.
#include "common/install_location.h"
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/open_url.h"
#include "core/ui_hooks.h"
#include "kit/sapplication.h"
#include "kit/win_api.h"
#include "platform/autostart.h"
#include "platform/fs.h"
#include "service/api_urls.h"
#include "service/push_channel.h"
#include "tunnel/restore_record.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/boxes/tip_wnd.h"
#include "ui/shell/main/main_dlg.h"

using namespace SOUI;

namespace {

constexpr int kMenuDx = 14;
constexpr int kMenuDy = 210;
constexpr plat::DWORD kLogoutWaitMs = 3000;
// A standard user's start at log-on would be refused: the program asks for administrator rights.
constexpr wchar_t kAutoStartNeedsAdministrator[] = L"当前用户没有管理员权限,不能随系统启动";
// The task would start whatever later stands at this program's path, with highest rights.
constexpr wchar_t kAutoStartNotInstalled[] = L"当前运行的不是安装的客户端,不能随系统启动";

// What a start at log-on runs: the installed program as the uninstall record names it (never
// the spelling this run was started through), or this program's own path when it is not the
// installed one (whose start, registered by nothing, can only be found and turned off).
std::wstring ProgramPath() {
    std::wstring installed;
    if (InstalledProgram(plat::fs::ExeDir(), &installed) == 0 && !installed.empty())
        return installed;
    return plat::fs::ExePath();
}

}  // namespace

void CMainDlg::OnCommand(WORD id) {
    switch (id) {
        case MAIN_CMD_EXIT:
            ExitApp();
            break;
        case MAIN_CMD_SHOW:
            ShowWindow(SW_SHOWNORMAL);
            break;
        case MAIN_CMD_SWITCH_USER:
            CClientFacade::GetInstance()->Restart();
            break;
        case MAIN_CMD_PROXY_LOG:
            BringInforBack();
            m_pChildren->ShowInforLog();
            break;
        case MAIN_CMD_SERVICE:
            BringInforBack();
            m_pChildren->ShowInforService();
            break;
        case MAIN_CMD_HELP:
            OpenUrl(GetHelpPageUrl());
            break;
        default:
            break;
    }
}

void CMainDlg::ShowMainMenu() {
    m_menu.LoadMenu(L"smenuex:menu_Menu");
    const CRect rc = GetWindowRect();
    m_menu.TrackPopupMenu(0, rc.left + kMenuDx, rc.bottom - kMenuDy, m_hWnd, 100);
}

// --- Start with Windows ------------------------------------------------------------------------

bool CMainDlg::IsAutoStartOn() {
    bool on = false;
    return plat::autostart::Query(ProgramPath(), &on) == 0 && on;
}

CMainDlg::AutoStartResult CMainDlg::EnableAutoStart() {
    std::wstring installed;
    bool canElevate = false;
    AutoStartResult result = AutoStartResult::kFailed;
    std::wstring entry;
    if (const plat::DWORD error = InstalledProgram(plat::fs::ExeDir(), &installed)) {
        g_logger->Error(L"不能读取安装位置,不能随系统启动 %d", static_cast<int>(error));
    } else if (installed.empty()) {
        g_logger->Error(L"%s: %s", kAutoStartNotInstalled, plat::fs::ExePath());
        result = AutoStartResult::kNotInstalled;
    } else if (const plat::DWORD error = plat::autostart::DesktopUserCanElevate(&canElevate)) {
        g_logger->Error(L"不能读取当前用户的权限,不能随系统启动 %d", static_cast<int>(error));
    } else if (!canElevate) {
        g_logger->Error(L"%s", kAutoStartNeedsAdministrator);
        result = AutoStartResult::kNeedsAdministrator;
    } else if (const plat::DWORD error = plat::autostart::Enable(installed, &entry)) {
        g_logger->Error(L"系统参数错误,不能随系统启动 %d", static_cast<int>(error));
    } else if (const plat::DWORD error = RecordAutostart(entry)) {
        g_logger->Error(L"随系统启动未能记入卸载记录 %d", static_cast<int>(error));
    }
    g_bAutoStartOn = IsAutoStartOn() ? 1 : 0;
    return g_bAutoStartOn ? AutoStartResult::kOn : result;
}

bool CMainDlg::DisableAutoStart() {
    if (const plat::DWORD error = plat::autostart::Disable())
        g_logger->Error(L"系统参数错误,不能取消随系统启动 %d", static_cast<int>(error));
    g_bAutoStartOn = IsAutoStartOn() ? 1 : 0;
    return g_bAutoStartOn == 0;
}

void CMainDlg::ToggleAutoStart() {
    // The press turns over what the system holds (a start registered by an earlier run
    // included), and the box says what it holds afterwards, not what was asked.
    g_bAutoStartOn = IsAutoStartOn() ? 1 : 0;
    if (g_bAutoStartOn) {
        const bool off = DisableAutoStart();
        MessageBoxW(0, off ? L"取消" : L"取消失败", L"", MB_OK);
    } else {
        const AutoStartResult result = EnableAutoStart();
        MessageBoxW(0,
                    result == AutoStartResult::kOn                   ? L"开启"
                    : result == AutoStartResult::kNeedsAdministrator ? kAutoStartNeedsAdministrator
                    : result == AutoStartResult::kNotInstalled       ? kAutoStartNotInstalled
                                                                     : L"开启失败",
                    L"", MB_OK);
    }
}

// --- Exit --------------------------------------------------------------------------------------

void CMainDlg::ClosePushChannel() {
    SendPushOffline();
    PushCloseAndWait();
}

void CMainDlg::RunExitSteps() {
    CClientFacade* facade = CClientFacade::GetInstance();
    CClientCore* core = facade->GetCore();
    if (!core)
        return;
    // A node switch in progress (connected state, flag already cleared): its dial is cancelled
    // and the tunnel it leaves stopped; StopAll then logs out after that stop, as for an exit
    // during a stop. A stop in its countdown leaves the same state: StopAll joins that one, and
    // none is added here. (The stops are read first: one that ends meanwhile leaves the
    // connected state.)
    if (core->RunningStops() == 0 && core->GetState() == CONN_STATE_CONNECTED && !g_bConnected) {
        core->m_bStopRequested = 1;
        core->m_bQuitting = 1;
        core->ForceStopProxy();
    }
    facade->StopAll();
}

void CMainDlg::BeginExit() {
    if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
        core->BeginExit();
}

void CMainDlg::HideForExit() {
    ShowWindow(SW_HIDE);
    if (m_pUserNameMenu && m_pUserNameMenu->IsWindow())
        m_pUserNameMenu->HidePanel();
    m_pChildren->HideAll();
}

void CMainDlg::ExitApp() {
    SApplication* app = SApplication::getSingletonPtr();
    if (app && !app->IsUiThread()) {
        // Posted, not waited for: the caller may be in a call into this window's view, which
        // the exit's end of the window waits for.
        PostMessageW(m_hWnd, WM_COMMAND, MAIN_CMD_EXIT, 0);
        return;
    }
    // One exit at a time: its prompt and waits serve messages, and a second "退出" from the
    // tray meanwhile does nothing.
    if (m_bExiting)
        return;
    m_bExiting = true;
    if (g_bConnected) {
        ShowWindow(SW_SHOWNORMAL);
        const CRect rc = GetWindowRect();
        CTipWnd tip(rc.top, rc.left);
        if (tip.DoModal(m_hWnd) == IDOK) {
            KillIpSwitchTimer();
            if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
                core->StartWorker(L"StopAll",
                                  [] { return CClientFacade::GetInstance()->StopAll(); });
        }
        m_bExiting = false;  // the window stays: a later exit ends the program
        return;
    }
    // The user sees at once that the program ends; the steps then run behind, within the
    // exit's bound.
    BeginExit();
    HideForExit();
    ClosePushChannel();
    m_bPushRunning = 0;
    RunExitSteps();
    if (!StopPushThread())
        EndWithPushThreadLeft();
    DestroyWindow();
}

void CMainDlg::ExitForUpdate() {
    SApplication* app = SApplication::getSingletonPtr();
    if (app && !app->IsUiThread()) {
        app->InvokeOnUiThread([this] {
            ExitForUpdate();
            return 0;
        });
        return;
    }
    if (m_bExiting)
        return;
    m_bExiting = true;
    BeginExit();
    KillIpSwitchTimer();
    const bool connected = g_bConnected != 0;
    HideForExit();
    ClosePushChannel();
    m_bPushRunning = 0;
    RunExitSteps();
    // While connected the steps only stop the tunnel: the user is logged out here as well.
    CClientCore* core = CClientFacade::GetInstance()->GetCore();
    if (connected && core) {
        plat::ThreadHandle logout = core->StartLogout();
        if (logout)
            CoreWait(logout, kLogoutWaitMs);
    }
    if (!StopPushThread())
        EndWithPushThreadLeft();
    DestroyWindow();
}
