// CLoginDlg: the first window of every run, a modal dialog built from "LAYOUT:XML_LOGIN".
//
// Page 0 logs in (saved accounts, password, remember-password and automatic log-in), pages 1
// and 2 register and recover a password with SMS codes, page 3 tells that this version is no
// longer served, page 4 that a registration succeeded. The status bar follows the update
// check and download. The controller talks to the dialog through its view (slots 0 to 4).
// DoModal ends with 1 after a successful log-in (the routes of the reply added through every
// other adapter) and with 2 when the dialog is closed.
//
//   CLoginDlg dlg;
//   if (dlg.DoModal(0) == IDOK) ... main window ...
#pragma once

#include <vector>

#include "core/core_states.h"
#include "kit/sbuttons.h"
#include "kit/scombo_view.h"
#include "kit/sedit.h"
#include "kit/shost_dialog.h"
#include "kit/sstatics.h"
#include "kit/stab_ctrl.h"
#include "kit/win_api.h"
#include "platform/types.h"
#include "tunnel/route_item.h"
#include "ui/shell/login/sms_code.h"
#include "ui/shell/view/view_window.h"
#include "update/update_records.h"

class CUserNameAdapter;

namespace SOUI {
class SShellNotifyIcon;
}

// The SMS countdown timers.
constexpr UINT_PTR TIMER_REGISTER_CODE = 105;
constexpr UINT_PTR TIMER_FORGET_CODE = 106;

// The tunnel adapters' texts inside an adapter name (compared as written).
extern const char* const kTunnelAdapterGuids[3];

class CLoginDlg : public TViewWindow<SOUI::SHostDialog> {
public:
    CLoginDlg();
    ~CLoginDlg() override;

    // IView slots called on the UI thread by the controller's start.
    void OnUpdateInstallResult(intptr_t code, intptr_t value) override;
    void OnAccountsLoaded(intptr_t code, intptr_t value) override;

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // The log-in click (button, Enter, automatic log-in).
    void OnLogin();
    void OnClose();
    void HideErrorLabels();

    // Log-in results and the routes of a successful log-in.
    LRESULT OnLoginMessage(int code);
    void ShowLoginRefused();
    // Lists the interface indices of every adapter that is not a tunnel's; false when the
    // adapter list cannot be read.
    int ScanVpnAdapters();
    const std::vector<plat::DWORD>& GetOtherAdapters() const { return m_otherAdapters; }

    // Update check and progress.
    LRESULT OnUpdateCheckMessage(intptr_t value, int state);
    LRESULT OnUpdateProgressMessage(intptr_t value, int code);
    void ShowUpdatePercent(const UpdateProgress* progress);
    void ShowUpdateFailed();

    // Registration and recovery.
    void OnSendRegisterCode();
    void OnRegister();
    void OnSendForgetCode();
    void OnRetrievePassword();
    void OnTimer(UINT_PTR id) override;
    int ValidateRegisterForm();
    int ValidateForgetForm();

    // The controls the account adapter fills.
    SOUI::SEdit* GetPasswordEdit() const { return m_pPassword; }
    SOUI::SCheckBox2* GetRememberCheck() const { return m_pRememberPass; }
    SOUI::SCheckBox2* GetAutoLoginCheck() const { return m_pAutoLogin; }
    CUserNameAdapter* GetAccountAdapter() const { return m_pAdapter; }

    int IsInitialised() const { return m_bInitialised; }

protected:
    void OnFirstIdle() override;

private:
    LRESULT OnInitDialog();
    void SetStatus(const SOUI::SStringW& text);
    void SetLoginButton(const wchar_t* text);
    void ShowControl(const wchar_t* name, bool show);
    void EnableControl(const wchar_t* name, bool enable);
    SOUI::SStringW FieldText(const wchar_t* name) const;
    void SetFieldText(const wchar_t* name, const SOUI::SStringW& text);
    void AddLoginRoutes();
    void StopCountdowns();
    // One tick of an SMS countdown: the counter, its timer, its frames and its button.
    void CountdownTick(int& ticks, UINT_PTR timer, const wchar_t* phoneFrame,
                       const wchar_t* buttonFrame, const wchar_t* button);
    // Asks the service for a code for the page's phone number and starts its countdown.
    void RequestSmsCode(bool forget);

    int m_bInitialised = 0;
    HIMC m_hImc = 0;  // the window's input-method context, released on close
    SOUI::SShellNotifyIcon* m_pTrayIcon = nullptr;
    SOUI::STabCtrl* m_pTab = nullptr;
    SOUI::SImageButton* m_pLoginButton = nullptr;
    SOUI::SCheckBox2* m_pRememberPass = nullptr;
    SOUI::SCheckBox2* m_pAutoLogin = nullptr;
    SOUI::SEdit* m_pPassword = nullptr;
    SOUI::SComboView* m_pAccountBox = nullptr;
    SOUI::SStatic* m_pStatus = nullptr;
    SOUI::SWindow* m_pInputBlocker = nullptr;
    SOUI::SProgress* m_pProgress = nullptr;
    CUserNameAdapter* m_pAdapter = nullptr;  // owned by the account box's list

    SOUI::SStringW m_strRegisterUser;
    SOUI::SStringW m_strRegisterPass;
    SOUI::SStringW m_strRegisterPassSure;
    SOUI::SStringW m_strSmsCode;
    SOUI::SStringW m_strPhone;
    SOUI::SStringW m_strNewPassword;
    SOUI::SStringW m_strNewPasswordSure;
    std::vector<RouteItem> m_routes;
    SOUI::SStringW m_strUserName;
    SOUI::SStringW m_strPassword;
    int m_nRegisterTicks = 0;
    int m_nForgetTicks = 0;
    SOUI::SStringW m_strServerMsg;
    // The codes the service sent, each tied to the number and page it was asked for.
    CSmsCode m_registerSmsCode;
    CSmsCode m_forgetSmsCode;
    std::vector<plat::DWORD> m_otherAdapters;
};
