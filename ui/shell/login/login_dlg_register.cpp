// Registration and password recovery on the login dialog's pages 1 and 2, with their SMS codes
// and countdowns.
#include <string>

#include "common/user_state.h"
#include "core/client_facade.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/login/login_dlg.h"

using namespace SOUI;

namespace {

// A phone number must have exactly 11 characters, and a user name or password at least 6.
constexpr int kPhoneLength = 11;
constexpr int kMinLength = 6;
// A countdown shows 60 down to 1, one step per 1000 ms timer tick.
constexpr int kCountdownTicks = 60;
constexpr UINT kCountdownMs = 1000;
constexpr int kPageRegistered = 4;

// What one page's SMS code request uses.
struct SmsPage {
    const wchar_t* phoneField;
    const wchar_t* errorLabel;
    const wchar_t* phoneFrame;
    const wchar_t* buttonFrame;
    const wchar_t* button;
    UINT_PTR timer;
    const wchar_t* failureText;
};

// One table per page lets RequestSmsCode and OnTimer share one code path. The phone field and
// error label are read on request, the frames and button are disabled and restored by the
// countdown, and failureText shows when the reply has no message.
const SmsPage kRegisterPage = {L"register_phone",      L"register_phone_error", L"phone_name",
                               L"btn_register_enable", L"btn_register_phone",   TIMER_REGISTER_CODE,
                               L"手机验证码获取失败"};
const SmsPage kForgetPage = {L"forget_phone",      L"forget_phone_error", L"forget_phone_name",
                             L"btn_forget_enable", L"btn_forget_phone",   TIMER_FORGET_CODE,
                             L"手机获取验证码失败"};

// The reply's bytes from its first "{" when it has one.
std::string ReplyObject(const std::wstring& reply) {
    const std::string bytes = ReplyBytes(reply);
    // Example: reply bytes "ok{...}" give "{...}", and bytes without a brace pass unchanged.
    return bytes.find('{') == std::string::npos ? bytes : FromFirstBrace(bytes);
}

void RunMessageBox(const SStringW& text, HWND owner) {
    CTipBox box(TIPBOX_MESSAGE, text);
    box.DoModal(owner);
}

}  // namespace

// --- SMS codes and countdowns --------------------------------------------------------------

void CLoginDlg::RequestSmsCode(bool forget) {
    const SmsPage& page = forget ? kForgetPage : kRegisterPage;
    const SStringW phone = FieldText(page.phoneField);
    m_strPhone = phone;
    // The length is counted after trimming spaces, and m_strPhone is updated even when the number
    // is refused.
    if (phone.GetLength() != kPhoneLength) {
        ShowControl(page.errorLabel, true);
        return;
    }

    std::wstring reply;
    SStringW error;
    const SStringW& mask = g_userInfo.strMachineId;
    const std::string body =
        forget ? SendCodeUserBody(phone, mask, L"") : SendCodeBody(phone, L"", mask);
    // A failed post returns with no message and leaves the send button enabled.
    if (!ApiPost(GetApiUrlSendCode(), reply, error, body))
        return;

    SStringW code;
    bool ok = false;
    if (forget) {
        SStringW userId;
        SStringW userName;
        // The recovery reply also names the user, but those values are not kept.
        ok = ParseVerifyCodeUserReply(ReplyObject(reply), m_strServerMsg, code, userId, userName);
    } else {
        ok = ParseVerifyCodeReply(ReplyObject(reply), m_strServerMsg, code);
    }
    if (!ok) {
        // The service's message wins, and without one the page's failure text shows. The register
        // page's box is owned by the dialog, the recovery page's by no window.
        RunMessageBox(m_strServerMsg.IsEmpty() ? SStringW(page.failureText) : m_strServerMsg,
                      forget ? 0 : m_hWnd);
        return;
    }
    (forget ? m_forgetSmsCode : m_registerSmsCode).Keep(phone, code);
    EnableControl(page.buttonFrame, false);
    EnableControl(page.phoneFrame, false);
    // One countdown per counter: a running one starts again from the top.
    KillTimer(page.timer);
    (forget ? m_nForgetTicks : m_nRegisterTicks) = 0;
    // The first tick comes after 1000 ms, when ticks is 0, and shows 60.
    SetTimer(page.timer, kCountdownMs);
}

void CLoginDlg::OnSendRegisterCode() {
    RequestSmsCode(false);
}

void CLoginDlg::OnSendForgetCode() {
    RequestSmsCode(true);
}

void CLoginDlg::OnTimer(UINT_PTR id) {
    // Only the low byte of the ID is compared, and 105 and 106 fit in it. The base handler still
    // sees every ID.
    switch (id & 0xFF) {
        case TIMER_REGISTER_CODE:
            CountdownTick(m_nRegisterTicks, TIMER_REGISTER_CODE, kRegisterPage.phoneFrame,
                          kRegisterPage.buttonFrame, kRegisterPage.button);
            break;
        case TIMER_FORGET_CODE:
            CountdownTick(m_nForgetTicks, TIMER_FORGET_CODE, kForgetPage.phoneFrame,
                          kForgetPage.buttonFrame, kForgetPage.button);
            break;
        default:
            break;
    }
    SHostDialog::OnTimer(id);
}

void CLoginDlg::CountdownTick(int& ticks, UINT_PTR timer, const wchar_t* phoneFrame,
                              const wchar_t* buttonFrame, const wchar_t* button) {
    // Example: ticks 0 to 59 show 60 down to 1. The 61st tick, at ticks 60, restores the frames
    // and the button text, kills the timer and resets the counter, about 61 s after the request.
    if (ticks >= kCountdownTicks) {
        EnableControl(buttonFrame, true);
        SetFieldText(button, L"发送验证码");
        EnableControl(phoneFrame, true);
        KillTimer(timer);
        ticks = 0;
        return;
    }
    if (ticks == 0) {
        EnableControl(phoneFrame, false);
        EnableControl(buttonFrame, false);
    }
    SStringW text;
    text.Format(L"已发送(%d)", kCountdownTicks - ticks);
    SetFieldText(button, text);
    ++ticks;
}

// --- registration --------------------------------------------------------------------------

int CLoginDlg::ValidateRegisterForm() {
    m_strRegisterUser = FieldText(L"register_user");
    if (m_strRegisterUser.GetLength() < kMinLength) {
        ShowControl(L"register_user_error", true);
        return 0;
    }
    m_strRegisterPass = FieldText(L"register_pass");
    if (m_strRegisterPass.GetLength() < kMinLength) {
        ShowControl(L"register_pass_error", true);
        return 0;
    }
    m_strRegisterPassSure = FieldText(L"register_pass_sure");
    // Each check stops at the first failure, so one click shows at most one error label. The
    // method returns 1 when the form may be sent.
    if (m_strRegisterPassSure.IsEmpty() || m_strRegisterPassSure != m_strRegisterPass) {
        ShowControl(L"register_pass_sure_error", true);
        return 0;
    }
    const SStringW phone = FieldText(L"register_phone");
    // The phone is optional, and without one the form passes with no code.
    if (phone.IsEmpty())
        return 1;
    if (phone.GetLength() == kPhoneLength) {
        m_strSmsCode = FieldText(L"register_code");
        if (!m_strSmsCode.IsEmpty())
            return 1;
        ShowControl(L"register_code_error", true);
        return 0;
    }
    ShowControl(L"register_phone_error", true);
    return 0;
}

void CLoginDlg::OnRegister() {
    if (!ValidateRegisterForm())
        return;
    m_strPhone = FieldText(L"register_phone");
    SStringW code;
    // A code is checked and sent only with a phone number; otherwise the request carries an empty
    // code.
    if (!m_strPhone.IsEmpty()) {
        m_strSmsCode = FieldText(L"register_code");
        // The code must be the one sent for this very number.
        if (!m_registerSmsCode.Matches(m_strPhone, m_strSmsCode)) {
            RunMessageBox(L"验证码输入错误", m_hWnd);
            return;
        }
        code = m_strSmsCode;
    }

    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlUserRegister(), reply, error,
                 RegisterBody(m_strRegisterUser, m_strRegisterPass, m_strRegisterPassSure,
                              m_strPhone, g_userInfo.strMachineId, L"", code)))
        return;
    SStringW unused;
    // Success is judged by ParseVerifyCodeReply, and the code slot it fills is ignored.
    if (!ParseVerifyCodeReply(ReplyObject(reply), m_strServerMsg, unused)) {
        RunMessageBox(m_strServerMsg, m_hWnd);
        return;
    }
    // The new account's name and password are written into the login fields before page 4 shows.
    if (m_pAccountBox)
        m_pAccountBox->SetWindowText(m_strRegisterUser);
    if (m_pPassword)
        m_pPassword->SetWindowText(m_strRegisterPass);
    if (m_pTab)
        m_pTab->SetCurSel(kPageRegistered);
}

// --- password recovery ---------------------------------------------------------------------

int CLoginDlg::ValidateForgetForm() {
    m_strNewPassword = FieldText(L"forget_pass");
    if (m_strNewPassword.GetLength() < kMinLength) {
        ShowControl(L"forget_pass_error", true);
        return 0;
    }
    m_strNewPasswordSure = FieldText(L"forget_pass_sure");
    if (m_strNewPasswordSure.IsEmpty() || m_strNewPasswordSure != m_strNewPassword) {
        ShowControl(L"forget_pass_sure_error", true);
        return 0;
    }
    const SStringW phone = FieldText(L"forget_phone");
    if (phone.GetLength() != kPhoneLength) {
        ShowControl(L"forget_phone_error", true);
        return 0;
    }
    m_strSmsCode = FieldText(L"forget_code");
    // The request carries the number the code was sent for.
    if (m_forgetSmsCode.Matches(m_forgetSmsCode.Phone(), m_strSmsCode))
        return 1;
    ShowControl(L"forget_code_error", true);
    return 0;
}

void CLoginDlg::OnRetrievePassword() {
    if (!ValidateForgetForm())
        return;
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlRetrievePassword(), reply, error,
                 RetrievePasswordBody(m_forgetSmsCode.Phone(), m_strNewPassword, m_strSmsCode,
                                      g_userInfo.strMachineId, L"")))
        return;
    SStringW unused;
    SStringW message;
    // On success the fields are emptied and the service's message shows as it is, even if empty.
    // On failure a fixed text stands in for a missing message.
    if (ParseVerifyCodeReply(ReplyObject(reply), m_strServerMsg, unused)) {
        for (const wchar_t* field :
             {L"forget_pass", L"forget_pass_sure", L"forget_phone", L"forget_code"})
            SetFieldText(field, L"");
        message = m_strServerMsg;
    } else {
        message = m_strServerMsg.IsEmpty() ? SStringW(L"找回密码失败") : m_strServerMsg;
    }
    RunMessageBox(message, 0);
}
