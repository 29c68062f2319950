// CMemberCenter: the member centre ("LAYOUT:XML_MEMBER", 850 x 530): plans and payment, time
// cards, phone binding, password change and pay records on the pages of "tab_MemberCenter".
// The main window creates it hidden and keeps it for its life; closing only hides it.
//
//   auto member = std::make_unique<CMemberCenter>();
//   member->Create(mainHwnd);
//   member->SendMessage(WM_INITDIALOG);   // registers the view, starts the first refresh
//   member->ShowPage(MEMBER_PAGE_RENEW);
#pragma once

#include "kit/snotify_center.h"
#include "ui/member/member_center_base.h"

class CMemberCenter : public TMemberCenterBase<SOUI::SHostWnd, MemberCenterEvents>,
                      public SOUI::TAutoEventMapReg<CMemberCenter> {
public:
    CMemberCenter();

    BOOL _HandleEvent(SOUI::EventArgs* evt) override { return OnHandleEvent(evt); }

    // Selects the page and, when the window is hidden, slides it in and brings it forward.
    void ShowPage(int page);

protected:
    void FinishClose() override;
};
