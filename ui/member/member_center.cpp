#include "ui/member/member_center.h"

#include "kit/stab_ctrl.h"
#include "kit/win_api.h"

using namespace SOUI;

CMemberCenter::CMemberCenter() : TMemberCenterBase(L"LAYOUT:XML_MEMBER") {}

void CMemberCenter::ShowPage(int page) {
    if (auto* tab = sobj_cast<STabCtrl>(m_pTab))
        tab->SetCurSel(page);
    if (!IsWindowVisible()) {
        AnimateHostWindow(220, 0x40010);
        SetForegroundWindow();
    }
}

void CMemberCenter::FinishClose() {
    ShowWindow(SW_HIDE);
}
