/*
 * Runs the dialog's login page. ProcessWindowMessage routes the controller's view messages and the
 * tray menu's commands, _HandleEvent maps clicks by control name, and OnLogin collects the name
 * and password for the facade's Login. OnInitDialog caches the controls and starts the facade with
 * its start work held. OnFirstIdle adds the tray icon and releases that work once the first frame
 * is drawn. OnClose and the destructor both stop the SMS countdown timers.
 */
#include "ui/shell/login/login_dlg.h"

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "kit/sshell_notify_icon.h"
#include "kit/stray.h"
#include "kit/win_api.h"
#include "platform/thread.h"
#include "service/api_urls.h"
#include "ui/shell/login/user_name_adapter.h"
#include "ui/shell/view/view_messages.h"

using namespace SOUI;

namespace {

constexpr int kTrayIconId = 111;
constexpr DWORD kFullNotifyDataSize = 952;
constexpr int kLastLoginCode = 14;
constexpr int kLastUpdateState = 6;
// Progress messages carry codes 100 to 114 in wp, and these are passed on as 0 to 14.
constexpr int kFirstProgressCode = 100;
constexpr int kLastProgressCode = 114;
constexpr WORD kTrayExit = 6;
constexpr WORD kTrayShow = 7;

// The pages of "tab_login_main".
constexpr int kPageLogin = 0;
constexpr int kPageRegister = 1;
constexpr int kPageForget = 2;

const wchar_t* const kErrorLabels[] = {
    L"login_pass_infor",    L"login_name_infor",         L"register_user_error",
    L"register_pass_error", L"register_pass_sure_error", L"register_phone_error",
    L"register_code_error", L"forget_pass_error",        L"forget_pass_sure_error",
    L"forget_phone_error",  L"forget_code_error",
};

SStringW UiString(const wchar_t* name) {
    SStringW out;
    if (SApplication* app = SApplication::getSingletonPtr())
        app->GetUiDef().GetString(name, &out);
    return out;
}

}  // namespace

CLoginDlg::CLoginDlg()
    : TViewWindow(L"LAYOUT:XML_LOGIN",
                  kForwardLoginResult | kForwardUpdateCheck | kForwardUpdateProgress) {}

CLoginDlg::~CLoginDlg() {
    StopCountdowns();
}

// --- messages and events -------------------------------------------------------------------

BOOL CLoginDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) {
    switch (msg) {
        case WM_VIEW_LOGIN:
            // Because wp is unsigned, only codes 0 to kLastLoginCode reach OnLoginMessage, and any
            // other code is answered with 0.
            lResult = (wp <= kLastLoginCode) ? OnLoginMessage(static_cast<int>(wp)) : 0;
            return TRUE;
        case WM_VIEW_UPDATECHECK:
            lResult = (wp <= kLastUpdateState) ? OnUpdateCheckMessage(lp, static_cast<int>(wp)) : 0;
            return TRUE;
        case WM_VIEW_UPDATEPROGRESS:
            lResult = 0;
            // Example: wp 103 calls OnUpdateProgressMessage with code 3, while wp 99 or 115 is
            // dropped but still counts as handled.
            if (static_cast<intptr_t>(wp) >= kFirstProgressCode && wp <= kLastProgressCode)
                OnUpdateProgressMessage(lp, static_cast<int>(wp) - kFirstProgressCode);
            return TRUE;
        case WM_INITDIALOG:
            lResult = OnInitDialog();
            return FALSE;  // the kit's dialog initialisation follows
        case WM_CLOSE:
            OnClose();
            return TRUE;
        case WM_LBUTTONDOWN:
            HideErrorLabels();
            return FALSE;  // the click goes on to the controls
        case WM_COMMAND:
            // A zero high word marks a menu command. Only the tray menu's exit (6) and show (7)
            // IDs act, and every WM_COMMAND is reported as handled.
            if (HIWORD(wp) == 0) {
                if (LOWORD(wp) == kTrayExit)
                    PostMessage(WM_CLOSE);
                else if (LOWORD(wp) == kTrayShow)
                    ShowWindow(SW_SHOWNORMAL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CLoginDlg::_HandleEvent(EventArgs* evt) {
    // Only command events are handled by control name here. Other events and unknown names go to
    // SHostDialog.
    if (!evt || evt->GetID() != EVT_CMD)
        return SHostDialog::_HandleEvent(evt);
    const SStringW& name = evt->nameFrom;
    if (name == L"btn_close") {
        OnClose();
    } else if (name == L"btn_min") {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    } else if (name == L"btn_max") {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    } else if (name == L"btn_login") {
        OnLogin();
    } else if (name == L"link_freeregister") {
        // The register page opens with empty fields each time, while the recovery page keeps what
        // was typed.
        for (const wchar_t* field : {L"register_user", L"register_pass", L"register_pass_sure",
                                     L"register_phone", L"register_code"})
            SetFieldText(field, L"");
        if (m_pTab)
            m_pTab->SetCurSel(kPageRegister);
    } else if (name == L"link_findpass") {
        if (m_pTab)
            m_pTab->SetCurSel(kPageForget);
    } else if (name == L"pass_error_close") {
        if (m_pTab)
            m_pTab->SetCurSel(kPageLogin);
    } else if (name == L"btn_register_phone") {
        OnSendRegisterCode();
    } else if (name == L"btn_register") {
        OnRegister();
    } else if (name == L"btn_forget_phone") {
        OnSendForgetCode();
    } else if (name == L"btn_forget") {
        OnRetrievePassword();
    } else {
        return SHostDialog::_HandleEvent(evt);
    }
    return TRUE;
}

// --- initialisation ------------------------------------------------------------------------

LRESULT CLoginDlg::OnInitDialog() {
    // Names and passwords are typed without an input method.
    m_hImc = ImmGetContext(m_hWnd);
    // The context is detached, not freed: m_hImc keeps it so that OnClose can release it.
    ImmAssociateContext(m_hWnd, 0);

    CClientFacade* facade = CClientFacade::GetInstance();
    // A second start brings this dialog forward.
    facade->WriteMainWindowHandle(m_hWnd);

    m_pTrayIcon = FindChildByID2<SShellNotifyIcon>(kTrayIconId);
    if (m_pTrayIcon)
        m_pTrayIcon->SetTip((UiString(L"title") + L":" + UiString(L"ver")).c_str());

    RegisterView(ViewSlot::kLogin);

    m_pRememberPass = FindChildByName2<SCheckBox2>(L"login_ck_pass");
    m_pAutoLogin = FindChildByName2<SCheckBox2>(L"login_ck_auto");
    m_pPassword = FindChildByName2<SEdit>(L"login_password");
    m_pLoginButton = FindChildByName2<SImageButton>(L"btn_login");
    m_pAccountBox = FindChildByName2<SComboView>(L"cbx_account");
    if (m_pAccountBox) {
        // The list view takes its own reference, so after Release the list owns the adapter and
        // m_pAdapter only borrows it.
        m_pAdapter = new CUserNameAdapter(this);
        m_pAccountBox->GetListView()->SetAdapter(m_pAdapter);
        m_pAdapter->Release();
        m_pAccountBox->SetCurSel(-1);
    }

    m_pStatus = FindChildByName2<SStatic>(L"txt_login_infro");
    m_pProgress = FindChildByName2<SProgress>(L"autodown_process");
    m_pTab = FindChildByName2<STabCtrl>(L"tab_login_main");
    m_pInputBlocker = FindChildByName(L"update_detection");

    // The start's workers wait until the dialog is on the screen: its first frame comes first.
    facade->HoldStartWork();
    // HoldStartWork must come before Start, so that no worker runs until OnFirstIdle calls
    // ReleaseStartWork.
    facade->Start();

    m_bInitialised = 1;
    if (SWindow* link = FindChildByName(L"link_download"))
        link->SetAttribute(L"href", GetDownloadPageUrl());

    // The first saved account logs in by itself.
    if (m_pAutoLogin && m_pAutoLogin->IsChecked())
        OnLogin();
    return 0;
}

void CLoginDlg::OnFirstIdle() {
    // What the first frame does not show waits for it: the tray icon, the start's workers.
    if (m_pTrayIcon && m_pTrayIcon->GetNotifyData().cbSize == kFullNotifyDataSize)
        Shell_NotifyIconW(NIM_ADD, m_pTrayIcon->GetIconData());
    // The start work is released even when the tray icon was not added.
    CClientFacade::GetInstance()->ReleaseStartWork();
}

// --- log-in --------------------------------------------------------------------------------

void CLoginDlg::OnLogin() {
    const DWORD start = plat::GetTickCount();
    SetStatus(L"");

    SStringW name = m_pAccountBox ? m_pAccountBox->GetWindowText() : SStringW();
    // Only space characters are trimmed. Both m_strUserName and g_strUserName are set before the
    // empty check, so an empty attempt also clears them.
    name.MakeLower();
    name.Trim(L' ');
    m_strUserName = name;
    g_strUserName = name;
    if (name.IsEmpty()) {
        // With an empty name, the name hint shows with its text and the password is not read.
        SetFieldText(L"login_name_exist", L"请输入正确的用户名");
        ShowControl(L"login_name_infor", true);
        return;
    }

    SStringW password = m_pPassword ? m_pPassword->GetWindowText() : SStringW();
    password.Trim(L' ');
    m_strPassword = password;
    if (password.IsEmpty()) {
        ShowControl(L"login_pass_infor", true);
        return;
    }

    AccountInfo account;
    account.name = name;
    account.password = password;
    account.rememberPassword = m_pRememberPass && m_pRememberPass->IsChecked() ? 1 : 0;
    account.autoLogin = m_pAutoLogin && m_pAutoLogin->IsChecked() ? 1 : 0;
    g_strPassword = password;

    // Logs the milliseconds spent since entry. The unsigned tick difference stays correct across a
    // wrap of the tick counter.
    g_logger->Info(L"登录接口之前的时间1：%d", static_cast<int>(plat::GetTickCount() - start));
    SetLoginButton(L"登录中");
    SetStatus(L"正在登录中...");
    // The log-in goes ahead only with both fields non-empty. Its result arrives later as
    // WM_VIEW_LOGIN, which OnLoginMessage handles.
    CClientFacade::GetInstance()->Login(account);
}

void CLoginDlg::HideErrorLabels() {
    for (const wchar_t* name : kErrorLabels) {
        SWindow* label = FindChildByName(name);
        // Only labels that are currently visible are touched.
        if (label && label->IsVisible(FALSE))
            label->SetAttribute(L"show", L"0");
    }
}

void CLoginDlg::OnClose() {
    if (m_hImc) {
        ImmReleaseContext(m_hWnd, m_hImc);
        // The zero reset keeps a second close from releasing the context again.
        m_hImc = 0;
    }
    // No countdown outlives the window.
    StopCountdowns();
    EndDialog(IDCANCEL);
}

void CLoginDlg::StopCountdowns() {
    // The destructor also calls this, and once the window is gone there are no timers left to
    // kill.
    if (!m_hWnd)
        return;
    KillTimer(TIMER_REGISTER_CODE);
    KillTimer(TIMER_FORGET_CODE);
}

// --- helpers -------------------------------------------------------------------------------

void CLoginDlg::SetStatus(const SStringW& text) {
    if (m_pStatus)
        m_pStatus->SetWindowText(text);
}

void CLoginDlg::SetLoginButton(const wchar_t* text) {
    if (m_pLoginButton)
        m_pLoginButton->SetWindowText(text);
}

void CLoginDlg::ShowControl(const wchar_t* name, bool show) {
    if (SWindow* wnd = FindChildByName(name))
        wnd->SetAttribute(L"show", show ? L"1" : L"0");
}

void CLoginDlg::EnableControl(const wchar_t* name, bool enable) {
    if (SWindow* wnd = FindChildByName(name))
        wnd->SetAttribute(L"enable", enable ? L"1" : L"0");
}

SStringW CLoginDlg::FieldText(const wchar_t* name) const {
    SWindow* wnd = FindChildByName(name);
    SStringW text = wnd ? wnd->GetWindowText() : SStringW();
    // Only spaces are trimmed, and a missing control gives an empty string.
    text.Trim(L' ');
    return text;
}

void CLoginDlg::SetFieldText(const wchar_t* name, const SStringW& text) {
    if (SWindow* wnd = FindChildByName(name))
        wnd->SetWindowText(text);
}
