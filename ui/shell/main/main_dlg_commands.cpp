// The main window's commands: the main and tray menus, switching the user, the help page,
// start with Windows and the exit.
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "core/core_states.h"
#include "core/open_url.h"
#include "core/ui_hooks.h"
#include "kit/sapplication.h"
#include "kit/win_api.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "service/api_urls.h"
#include "service/push_channel.h"
#include "ui/shell/account/user_name_menu.h"
#include "ui/shell/boxes/tip_wnd.h"
#include "ui/shell/main/main_dlg.h"

using namespace SOUI;

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"brimla";
constexpr int kMenuDx = 14;
constexpr int kMenuDy = 210;
constexpr plat::DWORD kLogoutWaitMs = 3000;

std::wstring ProgramPath() {
    return plat::fs::ExePath();
}

// The Run key, opened with all access (created when missing); 0 on failure.
plat::HKEY OpenRunKey(plat::DWORD* error) {
    plat::HKEY key = 0;
    *error =
        plat::Registry().CreateKey(plat::kHkeyCurrentUser, kRunKey, plat::kRegOptionNonVolatile,
                                   plat::kKeyAllAccess, &key, nullptr);
    return *error == 0 ? key : 0;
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
    plat::HKEY key = 0;
    if (plat::Registry().OpenKey(plat::kHkeyCurrentUser, kRunKey, 0, plat::kKeyQueryValue, &key))
        return false;
    std::wstring value;
    const bool on = plat::RegQueryString(key, kRunValue, &value) == 0 && value == ProgramPath();
    plat::Registry().CloseKey(key);
    return on;
}

bool CMainDlg::EnableAutoStart() {
    plat::DWORD error = 0;
    const plat::HKEY key = OpenRunKey(&error);
    if (!key) {
        g_logger->Error(L"系统参数错误,不能随系统启动");
        g_bAutoStartOn = 0;
        return false;
    }
    std::wstring value;
    const std::wstring path = ProgramPath();
    if (plat::RegQueryString(key, kRunValue, &value) != 0 || value != path) {
        error = plat::RegSetString(key, kRunValue, path);
        if (error)
            g_logger->Error(L"系统参数错误,不能随系统启动 %d", static_cast<int>(error));
    }
    plat::Registry().CloseKey(key);
    g_bAutoStartOn = IsAutoStartOn() ? 1 : 0;
    return g_bAutoStartOn != 0;
}

bool CMainDlg::DisableAutoStart() {
    plat::DWORD error = 0;
    const plat::HKEY key = OpenRunKey(&error);
    if (key) {
        plat::Registry().DeleteValue(key, kRunValue);
        plat::Registry().CloseKey(key);
    }
    g_bAutoStartOn = IsAutoStartOn() ? 1 : 0;
    return g_bAutoStartOn == 0;
}

void CMainDlg::ToggleAutoStart() {
    // The box says what the registry holds afterwards, not what was asked.
    if (g_bAutoStartOn) {
        const bool off = DisableAutoStart();
        MessageBoxW(0, off ? L"取消" : L"取消失败", L"", MB_OK);
    } else {
        const bool on = EnableAutoStart();
        MessageBoxW(0, on ? L"开启" : L"开启失败", L"", MB_OK);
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
    // and the user logged out, as for an exit while not connected.
    if (core->GetState() == CONN_STATE_CONNECTED && !g_bConnected) {
        core->m_bStopRequested = 1;
        core->m_bQuitting = 1;
        core->ForceStopProxy();
        // The run's one log-out: the steps below wait for this one, not a second.
        plat::ThreadHandle logout = core->StartLogout();
        if (logout)
            CoreWait(logout, kLogoutWaitMs);
    }
    facade->StopAll();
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
        app->InvokeOnUiThread([this] {
            ExitApp();
            return 0;
        });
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
                core->StartWorker([] { return CClientFacade::GetInstance()->StopAll(); });
        }
        m_bExiting = false;  // the window stays: a later exit ends the program
        return;
    }
    // The user sees at once that the program ends; the steps then run behind.
    HideForExit();
    ClosePushChannel();
    m_bPushRunning = 0;
    RunExitSteps();
    StopPushThread();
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
    StopPushThread();
    DestroyWindow();
}
