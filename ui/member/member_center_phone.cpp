// The bind-phone page of the member centre: the SMS code for the number typed, its countdown on
// the code button, and the binding of the number. Also the SMS-code request and countdown tick
// the password page shares, and the hiding of every page's error tips at a left button press.
#include "common/user_state.h"
#include "kit/stab_ctrl.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/member/member_center_base.h"

using namespace SOUI;

namespace {

// The names of the error tips that HideErrorTips walks; each is looked up on every call, and a
// name the layout lacks is skipped there.
const wchar_t* const kErrorTips[] = {
    L"phone_error_error",   L"code_error",      L"password_error",      L"new_password_error",
    L"sure_password_error", L"time_card_error", L"time_card_code_error"};

}  // namespace

// Reads and trims the typed number and keeps it in m_strBindPhone, showing the page's tip, with no
// request, for any length but kPhoneLength. After a code is sent it registers the BindCode thread
// event and starts m_bindCountdown, whose callback fires that event with this dialog;
// OnBindCodeTick removes the event when the countdown ends.
template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::SendBindSmsCode() {
    m_strBindPhone = EditText(L"phone_number_member");
    // Only spaces are trimmed, so a number with a tab or another blank fails the length check.
    m_strBindPhone.Trim(L' ');
    if (m_strBindPhone.GetLength() != kPhoneLength) {
        SetText(L"bangding_phone_error_tip", L"手机号输入错误");
        SetShown(L"phone_error_error", true);
        return;
    }
    // On failure nothing is registered or started; RequestSmsCode has already shown the service's
    // message when the service refused.
    if (!RequestSmsCode(MEMBER_PAGE_PHONE, m_strBindPhone))
        return;
    // The event is added before the countdown starts, so that no tick fires an event that is not
    // registered yet.
    AddThreadEvent<typename TEvents::BindCode>();
    m_bindCountdown.Start([this] { FireThreadEvent<typename TEvents::BindCode>(this); });
}

// Posts the send-code body (number, machine id, token) and parses the reply from its first brace.
// It returns false without any message when the post itself fails. On a refused reply it shows the
// text ReplyMessage makes from the reply's message and the fallback. On success the code carried
// by the reply is stored in m_smsCodes under this page and number, which BindPhone later checks.
template <class THost, class TEvents>
bool TMemberCenterBase<THost, TEvents>::RequestSmsCode(int page, const SStringW& phone) {
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlSendCode().c_str(), reply, error,
                 SendCodeUserBody(phone, g_userInfo.strMachineId, g_strToken)))
        return false;
    SStringW msg, code, userId, userName;
    const bool sent =
        ParseVerifyCodeUserReply(FromFirstBrace(ReplyBytes(reply)), msg, code, userId, userName);
    // The text is built before the check but shown only when the service refused.
    const SStringW text = ReplyMessage(msg, L"手机获取验证码失败");
    if (!sent) {
        ShowMessage(text);
        return false;
    }
    // The code is keyed by page and number, so a code sent for one page or number never matches
    // another.
    m_smsCodes.Keep(page, phone, code);
    return true;
}

// Shows one tick of an SMS countdown on a code button and its number box, for any page. While
// Count() is below kSeconds the button reads the seconds left, for example 已发送(kSeconds − 10) at a
// count of 10, and the result is false. Once the count reaches kSeconds, both boxes are enabled
// again, the label is restored and the result is true, telling the caller to stop.
template <class THost, class TEvents>
bool TMemberCenterBase<THost, TEvents>::ShowCountdownTick(const CSmsCountdown& countdown,
                                                          SWindow* buttonBox, SWindow* numberBox,
                                                          const wchar_t* button) {
    // Both boxes are disabled at every tick, the last included, and are enabled again below only
    // when the count is done.
    SetEnabled(buttonBox, false);
    SetEnabled(numberBox, false);
    if (countdown.Count() < CSmsCountdown::kSeconds) {
        SetText(button,
                SStringW().Format(L"已发送(%d)", CSmsCountdown::kSeconds - countdown.Count()));
        if (countdown.Count() < CSmsCountdown::kSeconds)
            return false;
    }
    // Reached only when Count() is at least kSeconds.
    SetEnabled(buttonBox, true);
    SetText(button, L"发送验证码");
    SetEnabled(numberBox, true);
    return true;
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::OnBindCodeTick() {
    // The number box is searched for inside the phoneMemberName page; without that page a null box
    // is passed on.
    SWindow* page = Child(L"phoneMemberName");
    SWindow* numberBox = page ? page->FindChildByName(L"phone_number1") : nullptr;
    // The BindCode event stays registered for as long as ShowCountdownTick reports that the
    // countdown is still running.
    if (!ShowCountdownTick(m_bindCountdown, Child(L"btn_code_enable"), numberBox, L"get_code"))
        return;
    RemoveThreadEvent<typename TEvents::BindCode>();
}

// Checks, in order, the number's length, a non-empty code and the code stored for this page and
// number, and only then posts the binding. If the post fails, the error tip on the page is shown
// rather than a message box. Only after the service accepts does it show the masked number, update
// g_userInfo and switch the page to its second view.
template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::BindPhone() {
    // The number is read from the edit again rather than taken from m_strBindPhone.
    SStringW phone = EditText(L"phone_number_member");
    phone.Trim(L' ');
    if (phone.GetLength() != kPhoneLength) {
        SetText(L"bangding_phone_error_tip", L"手机号输入错误");
        SetShown(L"phone_error_error", true);
        return;
    }
    SStringW code = EditText(L"code_number");
    code.Trim(L' ');
    if (code.IsEmpty()) {
        SetText(L"code_error_tip", L"验证码不能为空");
        SetShown(L"code_error", true);
        return;
    }
    // The code counts only on this page and for the number it was sent to.
    if (!m_smsCodes.Matches(MEMBER_PAGE_PHONE, phone, code)) {
        ShowMessage(L"验证码错误");
        return;
    }
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlBindPhone().c_str(), reply, error,
                 BindPhoneBody(g_strUserName, phone, g_strPassword, g_strToken,
                               g_userInfo.strMachineId))) {
        SetText(L"bangding_phone_error_tip", L"绑定手机号失败");
        SetShown(L"phone_error_error", true);
        return;
    }
    SStringW msg;
    // Unlike the other replies here, this reply is parsed from all of its bytes, not from its
    // first brace.
    const bool bound = ParseBindPhoneReply(ReplyBytes(reply), msg);
    const SStringW text = ReplyMessage(msg, L"绑定手机号失败");
    if (!bound) {
        ShowMessage(text);
        return;
    }
    SetText(L"you_phone_number", MaskedPhone(phone));
    g_userInfo.strPhone = phone;
    g_userInfo.nPhoneBound = 1;
    // When phoneMemberName is not an STabCtrl, nothing switches, although the binding is already
    // stored.
    if (auto* views = sobj_cast<STabCtrl>(Child(L"phoneMemberName")))
        views->SetCurSel(1);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::ShowBindPhonePage() {
    // Nothing is selected when m_pTab is not an STabCtrl.
    if (auto* tab = sobj_cast<STabCtrl>(m_pTab))
        tab->SetCurSel(MEMBER_PAGE_PHONE);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::HideErrorTips() {
    for (const wchar_t* name : kErrorTips) {
        SWindow* tip = Child(name);
        // Only visible tips are hidden; the TRUE argument asks for the window to be updated at
        // once.
        if (tip && tip->IsVisible())
            tip->SetVisible(FALSE, TRUE);
    }
}

// The template members are defined in this .cpp, so each host class is instantiated here. Adding a
// member means adding it to this macro, and adding a host class means adding a macro call below.
#define MEMBER_CENTER_PHONE_MEMBERS(T)                                                            \
    template void T::SendBindSmsCode();                                                           \
    template bool T::RequestSmsCode(int, const SStringW&);                                        \
    template bool T::ShowCountdownTick(const CSmsCountdown&, SWindow*, SWindow*, const wchar_t*); \
    template void T::OnBindCodeTick();                                                            \
    template void T::BindPhone();                                                                 \
    template void T::ShowBindPhonePage();                                                         \
    template void T::HideErrorTips();
MEMBER_CENTER_PHONE_MEMBERS(CMemberCenterBase)
MEMBER_CENTER_PHONE_MEMBERS(CMemberCenterPayBase)
