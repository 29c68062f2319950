// CMainDlg: the window the user works with after logging in ("LAYOUT:XML_MAINWND"): the
// one-click connect, the connection picture and address texts, the mode radios, the menus,
// the tray icon, the account menu, and the push channel's receive thread.
//
// Construction starts the push client and begins its connection; the entry creates the
// native window, sends WM_INITDIALOG, centres and shows it and runs the loop
// (RunMainWindowLoop). The initialisation registers the main view, creates the child windows
// (IMainChildren, the account menu), and starts the push receive thread and the notice
// poller. The exit stops what runs and destroys the window, which ends the loop.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "core/main_window_ops.h"
#include "kit/shost_wnd.h"
#include "kit/smenu.h"
#include "platform/thread.h"
#include "ui/shell/main/main_children.h"
#include "ui/shell/view/view_window.h"

class CUserNameMenu;

namespace SOUI {
class SShellNotifyIcon;
}

// The UI states of the connection (SetUiState).
enum MainUiState : int {
    UI_STATE_CONNECT_REQUESTED = 0,
    UI_STATE_CONNECTING = 1,
    UI_STATE_CONNECTED = 2,
    UI_STATE_STOPPING = 3,
    UI_STATE_STOPPED = 4,
    UI_STATE_FAILED = 5,
    UI_STATE_NO_SERVER = 6,
};

// Commands of the main and tray menus.
enum MainCommand : WORD {
    MAIN_CMD_EXIT = 1,
    MAIN_CMD_SHOW = 2,
    MAIN_CMD_SWITCH_USER = 3,
    MAIN_CMD_PROXY_LOG = 4,
    MAIN_CMD_SERVICE = 5,
    MAIN_CMD_HELP = 6,
};

class CMainDlg : public TViewWindow<SOUI::SHostWnd>, public IMainWindowOps {
public:
    CMainDlg();
    ~CMainDlg() override;

    static constexpr UINT kTrayIconId = 110;
    static constexpr UINT_PTR kIpSwitchTimer = 120;
    // The shortest interval the timed node change runs at (the settings page's minimum).
    static constexpr int kMinIpSwitchSeconds = 11;
    // The user name's length shown whole on its button.
    static constexpr int kUserNameShown = 9;

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;
    void OnTimer(UINT_PTR id) override;

    // --- connection (main_dlg_connection.cpp) ---
    void SetUiState(int state);
    int GetUiState() const { return m_nUiState; }
    void ShowLocalAddress();
    void ShowConnected();
    void ShowStopCountdown(int seconds);
    LRESULT OnConnectionMessage(LPARAM value, WPARAM code);
    LRESULT OnNodeSelectMessage();
    void OnOneKeyConnect();
    void OnBreak();
    void OnChangeIp();
    void OnForceStop();
    void OnModeRandom();
    void OnModeList();
    void OnModeStateChanged(SOUI::EventArgs* evt);

    // --- commands, menus, start with Windows, exit (main_dlg_commands.cpp) ---
    void OnCommand(WORD id);
    void ShowMainMenu();
    void ExitApp() override;
    void ExitForUpdate() override;
    void ClosePushChannel();
    void ToggleAutoStart();
    // Register or remove the start at log-on (plat::autostart; a registered one is recorded for
    // the uninstaller); the state read back afterwards (g_bAutoStartOn). None is registered for
    // a desktop user who cannot start the program with administrator rights (the start would
    // be refused at every log-on), nor for a program that is not the installed one (the task
    // would start with highest rights whatever later stands at its path).
    enum class AutoStartResult { kOn, kFailed, kNeedsAdministrator, kNotInstalled };
    AutoStartResult EnableAutoStart();
    bool DisableAutoStart();
    // Whether the start at log-on is registered for this program's path.
    static bool IsAutoStartOn();

    // --- account menu ---
    void ToggleUserMenu();
    CUserNameMenu* GetUserNameMenu() const { return m_pUserNameMenu.get(); }

    // --- push channel (main_dlg_push.cpp) ---
    bool WaitPushOpen();
    bool SendPushOnline();
    bool SendPushOffline();
    bool SendPushPong();
    // One frame (UTF-8); true when it parsed with "code" 1.
    bool OnPushMessage(const std::string& message);
    void OnKicked();
    bool IsPushThreadRunning() const;

    IMainChildren& Children() { return *m_pChildren; }

    // The title bar, the connect buttons (whichever state shows) and the bottom bar's buttons:
    // the windows the program opens over or beside this one leave them uncovered where the
    // screen has room.
    std::vector<SOUI::CRect> GetKeepClearParts() override;

private:
    LRESULT OnInitDialog();
    void FindControls();
    // The information window beside the main window and the account menu below its top, each
    // kept inside the work area.
    void MoveCompanions();
    // The main window moved into the work area, and so far that the information window has
    // room beside it where the screen has room for both; then its companions follow.
    void PlaceOnScreen();
    // Before the information window slides in: the pair placed on screen.
    void BringInforBack();
    // The bottom bar's height (from its buttons' top): kept clear of the information window.
    int BottomBarHeight();
    void StoreRect();
    void KillIpSwitchTimer();
    // The controls of a UI state, without what follows the state (SetUiState does both).
    void ApplyUiLook(int state);
    // A connect this window asked for was refused: what it showed before the request.
    void RestoreLookBeforeConnect();
    void ApplyRadioColours();
    void SetShown(SOUI::SWindow* wnd, bool shown);
    void ShowUserNameTip();
    void StartPushThread();
    // Ends the receive thread; false when an exit's bound ran out first (the thread still runs).
    bool StopPushThread();
    // The receive thread outlived the exit's wait: it still uses this window, so the process
    // ends before the window goes, the controller's clean-up (tunnel, routes) done first.
    void EndWithPushThreadLeft();
    DWORD PushThread();
    // The user confirmed the exit: the controller's count to the end of the process begins.
    void BeginExit();
    void RunExitSteps();
    // Hides this window, then the account menu and the child windows (the exit's first step).
    void HideForExit();

    int m_bInitialized = 0;
    std::unique_ptr<IMainChildren> m_pChildren;
    std::unique_ptr<CUserNameMenu> m_pUserNameMenu;
    SOUI::SMenuEx m_menu;

    SOUI::SWindow* m_pBrimla = nullptr;
    SOUI::SWindow* m_pSucess = nullptr;
    SOUI::SWindow* m_pGif = nullptr;
    SOUI::SWindow* m_pBreakBtn = nullptr;
    SOUI::SWindow* m_pChangeIpBtn = nullptr;
    SOUI::SWindow* m_pOneKeyBtn = nullptr;
    SOUI::SWindow* m_pConnectingWin = nullptr;
    SOUI::SWindow* m_pBreakWin = nullptr;
    SOUI::SWindow* m_pInfor = nullptr;
    SOUI::SWindow* m_pInforIp = nullptr;
    SOUI::SWindow* m_pInforWin = nullptr;
    SOUI::SWindow* m_pStopLink = nullptr;
    SOUI::SWindow* m_pLieLabel = nullptr;
    SOUI::SWindow* m_pHunLabel = nullptr;
    SOUI::SWindow* m_pRadioRandom = nullptr;
    SOUI::SWindow* m_pRadioList = nullptr;
    SOUI::SWindow* m_pRadioWnd = nullptr;
    SOUI::SWindow* m_pUserNameBtn = nullptr;
    SOUI::SShellNotifyIcon* m_pTrayIcon = nullptr;

    int m_bMenuWasOpen = 0;
    int m_nUiState = UI_STATE_STOPPED;  // the layout's idle look
    // What the connection controls showed before the window's own connect request; the
    // request is pending while the controller takes or refuses it.
    struct LookBeforeConnect {
        int state = UI_STATE_STOPPED;
        SOUI::SStringW location;
        SOUI::SStringW address;
    };
    LookBeforeConnect m_lookBeforeConnect;
    bool m_bConnectPending = false;
    bool m_bExiting = false;  // an exit runs (ExitApp, ExitForUpdate)
    plat::ThreadHandle m_hPushThread;
    std::atomic<int> m_bPushRunning{0};
    plat::EventHandle m_hPushStop;
    SOUI::CRect m_rcSaved;
};
