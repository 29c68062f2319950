#include "ui/member/member_center_pay.h"

#include "kit/win_api.h"

using namespace SOUI;

CMemberCenter_pay::CMemberCenter_pay() : TMemberCenterBase(L"LAYOUT:XML_MEMBER_pay") {}

BOOL CMemberCenter_pay::_HandleEvent(EventArgs* evt) {
    if (OnHandleEvent(evt))
        return TRUE;
    return SHostDialog::_HandleEvent(evt);
}

void CMemberCenter_pay::FinishClose() {
    // The dialog and its events end here: a refresh asked for by the close runs now, so that
    // the expiry shown afterwards is the one the purchase or card gave.
    if (m_bUserInfoPending) {
        m_bUserInfoPending = 0;
        RefreshUserInfo();
    }
    SetForegroundWindow();
    EndDialog(IDOK);
}

bool CMemberCenter_pay::TakeExtraUserInfoRefresh() {
    const bool redeemed = m_bCardRedeemed == 1;
    m_bCardRedeemed = 0;
    return redeemed;
}
