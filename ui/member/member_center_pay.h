// CMemberCenter_pay: the modal member centre ("LAYOUT:XML_MEMBER_pay"), run from the
// expired-membership message box so that the user can buy time before it closes. It works as
// CMemberCenter with the pages "购买套餐" and "绑定手机" only; its close button ends the dialog
// with 1 instead of hiding.
//
//   CMemberCenter_pay pay;
//   pay.DoModal(0);
#pragma once

#include "kit/snotify_center.h"
#include "ui/member/member_center_base.h"

class CMemberCenter_pay : public TMemberCenterBase<SOUI::SHostDialog, MemberCenterPayEvents>,
                          public SOUI::TAutoEventMapReg<CMemberCenter_pay> {
public:
    CMemberCenter_pay();

    // Events the member centre does not handle go to the dialog's own handling.
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

protected:
    void FinishClose() override;
    bool TakeExtraUserInfoRefresh() override;
    // The user information is refreshed when the dialog returns to the plans or closes.
    void OnTimeCardResult(bool accepted) override { m_bCardRedeemed = accepted ? 1 : 0; }

private:
    int m_bCardRedeemed = 0;
};
