// The online-elsewhere panels: the bound phone or the binding of one, the SMS code with its
// countdown, and the forced off-line of the account's other terminals.
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/infor/infor_dlg.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/view/thread_events.h"

using namespace SOUI;

namespace {

// The worker counts to 61 while the label counts down from 60. Ticks are fired at counts 0 to 60,
// and the tick that sees 60 ends the countdown.
constexpr int kCountdownTicks = 61;
constexpr int kCountdownSeconds = 60;
constexpr DWORD kTickMs = 1000;

// The reply from its first "{" on.
std::string FromFirstBrace(const std::wstring& reply) {
    // Text before the first brace is dropped so the parser starts at the JSON object. A reply
    // without a brace goes through whole.
    const size_t brace = reply.find(L'{');
    return ReplyBytes(brace == std::wstring::npos ? reply : reply.substr(brace));
}

// Keeps the first and last four characters around "***", so "12345678901" becomes "1234***8901".
// Under four characters, the whole text appears on both sides.
SStringW MaskedPhone(const SStringW& phone) {
    const int length = phone.GetLength();
    const int head = length < 4 ? length : 4;
    return phone.Left(head) + L"***" + phone.Right(head);
}

// Modal: returns only after the box is closed.
void ShowMessage(HWND owner, const SStringW& text) {
    CTipBox box(TIPBOX_MESSAGE, text);
    box.DoModal(owner);
}

}  // namespace

// With a bound phone, its masked number replaces the entry field. Without one, the tip and the
// forced off-line button show. Either way the online panel shows and the code panel hides.
void CInforDlg::ShowOnlinePanel() {
    ShowPage(0);
    ShowWindow(SW_SHOWNORMAL);
    if (!g_userInfo.strPhone.IsEmpty()) {
        SetText(L"phone_number_Login1_infor", MaskedPhone(g_userInfo.strPhone));
        SetShown(L"phone_number_Login1_infor", true);
        SetShown(L"phone_number_Login_infor", false);
        SetShown(L"text_tip_phone", false);
        SetShown(L"xiaolaba_name", false);
    } else {
        SetShown(L"btn_off_line", true);
        SetShown(L"text_tip_phone", true);
        SetShown(L"xiaolaba_name", true);
    }
    if (m_pOnlinePanel)
        m_pOnlinePanel->SetVisible(TRUE, TRUE);
    SetText(L"btn_off_line", L"强制下线");
    if (SWindow* holder = Child(L"btn_code_enable_qiangzzhi")) {
        holder->EnableWindow(TRUE, TRUE);
        holder->SetVisible(TRUE, TRUE);
    }
    SetShown(L"btn_off_line", true);
    if (m_pCodePanel)
        m_pCodePanel->SetVisible(FALSE, TRUE);
}

void CInforDlg::ShowOfflineCodePanel() {
    if (m_pOnlinePanel)
        m_pOnlinePanel->SetVisible(FALSE, TRUE);
    if (m_pCodePanel)
        m_pCodePanel->SetVisible(TRUE, TRUE);
}

void CInforDlg::CloseOnlinePanels() {
    if (m_pOnlinePanel)
        m_pOnlinePanel->SetVisible(FALSE, TRUE);
    if (m_pCodePanel)
        m_pCodePanel->SetVisible(FALSE, TRUE);
}

void CInforDlg::HideErrorLabels() {
    SetShown(L"phone_error_Login", false);
    SetShown(L"code_error_Login", false);
}

void CInforDlg::SendSmsCode() {
    SStringW phone;
    // Without a bound phone, the typed number is used with spaces trimmed.
    if (g_userInfo.strPhone.IsEmpty()) {
        if (SWindow* edit = Child(L"phone_number_Login_infor"))
            phone = edit->GetWindowText();
        phone.Trim(L' ');
    } else {
        phone = g_userInfo.strPhone;
    }
    // Kept for SubmitPhone, which binds this number. It is stored before the request, so a failed
    // send still replaces it.
    m_strSmsPhone = phone;

    std::wstring reply;
    SStringW error;
    // A failed request returns with no message shown.
    if (!ApiPost(GetApiUrlSendCode().c_str(), reply, error,
                 SendCodeBody(phone, g_strToken, g_userInfo.strMachineId)))
        return;
    SStringW msg;
    SStringW code;
    const bool accepted = ParseVerifyCodeReply(FromFirstBrace(reply), msg, code);
    m_strReplyMsg = msg;
    if (!accepted) {
        SetText(L"bangding_phone_error_Login", m_strReplyMsg);
        SetShown(L"phone_error_Login", true);
        return;
    }
    // The code counts only for the number it was sent to.
    m_strSmsCode = code;
    m_strSmsCodePhone = phone;

    // The send button and number field stay disabled until ApplySmsCountdownEnd.
    if (SWindow* holder = Child(L"btn_code_enable_Login_infor"))
        holder->EnableWindow(FALSE, TRUE);
    if (SWindow* holder = Child(L"phone_number1_Login_infor"))
        holder->EnableWindow(FALSE, TRUE);
    // One countdown at a time: the one before (in its last second at most) ends first.
    if (m_hSmsThread) {
        // Signalling the old stop event makes the old worker return 1 at once. The wait gives it
        // up to 5000 ms to end.
        m_hSmsStop.Set();
        WaitWithPump(m_hSmsThread, 5000);
    }
    // The tick event is registered before the worker starts, so its first fire has a registration.
    AddThreadEvent<EventThreadCode>();
    // Each countdown gets a fresh counter and stop event. The lambda holds its own counter pointer
    // and stop handle, so replacing the members for a later countdown leaves this worker with its
    // own pair.
    m_nSmsCountdown = std::make_shared<std::atomic<int>>(0);
    m_hSmsStop = plat::EventHandle::Create(true, false);
    auto counter = m_nSmsCountdown;
    plat::EventHandle stop = m_hSmsStop;
    m_hSmsThread = plat::ThreadHandle::Start(
        [this, counter, stop] { return SmsCountdownThread(counter, stop); });
}

plat::DWORD CInforDlg::SmsCountdownThread(std::shared_ptr<std::atomic<int>> counter,
                                          plat::EventHandle stop) {
    *counter = 0;
    // Fires a tick, then waits a second. Counts 0 to 60 are fired, 61 ticks over about 60 seconds,
    // and the counter stops at 61.
    do {
        FireThreadEvent<EventThreadCode>(this);
        if (stop.Wait(kTickMs))
            return 1;  // the window goes, or a new countdown starts
        ++*counter;
    } while (counter->load() < kCountdownTicks);
    return 0;
}

bool CInforDlg::IsSmsCountdownRunning() const {
    return m_hSmsThread && m_hSmsThread.IsRunning();
}

// Counter 0 shows "(60)" and counter 59 shows "(1)". At 60 the countdown ends. The handler returns
// true even with no countdown.
bool CInforDlg::OnSmsCountdownTick(EventArgs*) {
    if (!m_nSmsCountdown)
        return true;
    // Disabled again on each tick, so the controls stay off for the whole countdown.
    if (SWindow* holder = Child(L"btn_code_enable_Login_infor"))
        holder->EnableWindow(FALSE, TRUE);
    if (SWindow* holder = Child(L"phone_number1_Login_infor"))
        holder->EnableWindow(FALSE, TRUE);
    if (m_nSmsCountdown->load() < kCountdownSeconds) {
        SStringW text;
        text.Format(L"已发送(%d)", kCountdownSeconds - m_nSmsCountdown->load());
        SetText(L"get_code_login_infor", text);
    }
    if (m_nSmsCountdown->load() >= kCountdownSeconds)
        ApplySmsCountdownEnd();
    return true;
}

void CInforDlg::ApplySmsCountdownEnd() {
    if (SWindow* holder = Child(L"btn_code_enable_Login_infor"))
        holder->EnableWindow(TRUE, TRUE);
    SetText(L"get_code_login_infor", L"发送验证码");
    if (SWindow* holder = Child(L"phone_number1_Login_infor"))
        holder->EnableWindow(TRUE, TRUE);
    // Ends the tick registration that SendSmsCode added.
    RemoveThreadEvent<EventThreadCode>();
}

// With no bound phone, it binds the number the last code was sent to. With a bound phone, it
// checks the typed code and asks the service to force the account's other terminals off line.
void CInforDlg::SubmitPhone() {
    std::wstring reply;
    SStringW error;
    if (g_userInfo.strPhone.IsEmpty()) {
        if (!ApiPost(GetApiUrlBindPhone().c_str(), reply, error,
                     BindPhoneBody(g_strUserName, m_strSmsPhone, g_strPassword, g_strToken,
                                   g_userInfo.strMachineId))) {
            SetText(L"bangding_phone_error_Login", L"绑定手机号失败");
            SetShown(L"phone_error_Login", true);
            return;
        }
        if (!ParseBindPhoneReply(ReplyBytes(reply), m_strReplyMsg)) {
            SetText(L"bangding_phone_error_Login", m_strReplyMsg);
            SetShown(L"phone_error_Login", true);
            return;
        }
        // After binding, the account counts as having a phone, so the next ShowOnlinePanel shows
        // the masked number.
        g_userInfo.nPhoneBound = 1;
        g_userInfo.strPhone = m_strSmsPhone;
        return;
    }

    SStringW code;
    if (SWindow* edit = Child(L"code_number_Login_infor"))
        code = edit->GetWindowText();
    code.Trim(L' ');
    if (code.IsEmpty()) {
        SetText(L"number_code_error_Login", L"验证码不能为空");
        SetShown(L"code_error_Login", true);
        return;
    }
    // A code counts only for the bound number it was requested for.
    if (m_strSmsCode.IsEmpty() || code != m_strSmsCode ||
        m_strSmsCodePhone != g_userInfo.strPhone) {
        SetText(L"number_code_error_Login", L"验证码错误");
        SetShown(L"code_error_Login", true);
        return;
    }
    // The panels close before the request, so they stay closed when it fails.
    CloseOnlinePanels();
    const SStringW url = GetApiUrlConnectingOffline();
    if (!ApiPost(url.c_str(), reply, error,
                 ConnectingOfflineBody(g_userInfo.strPhone, g_strToken, g_userInfo.strMachineId,
                                       code, CommonHelper::strClientId))) {
        g_logger->Error(L"%s   %s", error, url);
        ShowMessage(m_hWnd, L"强制下线接口错误");
        return;
    }
    // The off-line reply is read with the bind-phone parser, after its leading text is cut at the
    // first brace.
    const bool accepted = ParseBindPhoneReply(FromFirstBrace(reply), m_strReplyMsg);
    if (!accepted) {
        // The service's refusal is shown; the code stays for another try.
        if (!m_strReplyMsg.IsEmpty())
            ShowMessage(m_hWnd, m_strReplyMsg);
        return;
    }
    // The code is spent: clearing it and its number makes a second submission fail the check
    // above.
    m_strSmsCode = L"";
    m_strSmsCodePhone = L"";
    if (SWindow* edit = Child(L"code_number_Login_infor"))
        edit->SetWindowText(L"");
    if (m_pOnlinePanel)
        m_pOnlinePanel->SetVisible(FALSE, TRUE);
    ShowMessage(m_hWnd, L"强制下线成功!");
}
