// The time-card page of the member centre: the verification code made and shown by the program,
// and the recharge of a card, after which the user information is refreshed.
#include <cstdlib>
#include <ctime>

#include "common/user_state.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/member/member_center_base.h"

using namespace SOUI;

// Makes a four-digit code, each digit 0 to 9, seeded from the current time, and shows it on the
// btn_time_card button. Digits 3, 0, 7, 1 give "3071"; leading zeros stay because each digit is
// formatted on its own. m_strCardCodeShown is the copy that the recharge and the kill-focus check
// compare against.
template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::NewTimeCardCode() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    int digits[4];
    for (int& d : digits)
        d = std::rand() % 10;
    m_strCardCode.Format(L"%d%d%d%d", digits[0], digits[1], digits[2], digits[3]);
    m_strCardCodeShown = m_strCardCode;
    SetText(L"btn_time_card", m_strCardCodeShown);
}

template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::RechargeTimeCard() {
    // The card goes as typed: the service decides what a valid card is.
    const SStringW card = EditText(L"time_card_password");
    const SStringW code = EditText(L"time_card_password_code");
    // The card is checked only for being empty.
    if (card.IsEmpty()) {
        SetShown(L"time_card_error", true);
        return;
    }
    // The typed code must equal the shown code exactly: there is no trimming and no other
    // tolerance.
    if (code != m_strCardCodeShown) {
        SetShown(L"time_card_code_error", true);
        return;
    }
    std::wstring reply;
    SStringW error;
    // A failed post returns without any message.
    if (!ApiPost(GetApiUrlPayCardRecharge().c_str(), reply, error,
                 PayCardRechargeBody(g_strUserName, card, g_strToken, g_userInfo.strMachineId)))
        return;
    SStringW msg;
    const bool accepted = ParseConnectReply(FromFirstBrace(ReplyBytes(reply)), msg);
    const SStringW text = ReplyMessage(msg, L"卡密充值失败");
    // OnTimeCardResult is virtual: the pay dialog's version records the result instead of starting
    // the refresh.
    OnTimeCardResult(accepted);
    ShowMessage(accepted ? SStringW(L"卡密使用成功!") : text);
}

// Only an accepted card marks the user information as pending and starts the URL event.
template <class THost, class TEvents>
void TMemberCenterBase<THost, TEvents>::OnTimeCardResult(bool accepted) {
    if (!accepted)
        return;
    m_bUserInfoPending = 1;
    StartUrlEvent();
}

template <class THost, class TEvents>
bool TMemberCenterBase<THost, TEvents>::OnTimeCardKillFocus(EventArgs*) {
    // The kill-focus checks only show tips; they never hide them, which HideErrorTips does.
    if (EditText(L"time_card_password").IsEmpty())
        SetShown(L"time_card_error", true);
    return true;
}

template <class THost, class TEvents>
bool TMemberCenterBase<THost, TEvents>::OnTimeCardCodeKillFocus(EventArgs*) {
    if (EditText(L"time_card_password_code") != m_strCardCodeShown)
        SetShown(L"time_card_code_error", true);
    return true;
}

// Each member listed here is instantiated for both host classes at the end of the file.
#define MEMBER_CENTER_TIME_CARD_MEMBERS(T)            \
    template void T::NewTimeCardCode();               \
    template void T::RechargeTimeCard();              \
    template void T::OnTimeCardResult(bool);          \
    template bool T::OnTimeCardKillFocus(EventArgs*); \
    template bool T::OnTimeCardCodeKillFocus(EventArgs*);
MEMBER_CENTER_TIME_CARD_MEMBERS(CMemberCenterBase)
MEMBER_CENTER_TIME_CARD_MEMBERS(CMemberCenterPayBase)
