/*
 * Adds the password and pay-record pages to the member-centre base. The password code's tick event
 * is handled before the base's events, closing only hides the window, and a refresh of the records
 * page resets the status filter and fetches again. Commands the base does not claim arrive at
 * OnMoreCommand, which takes the records paging and password names.
 */
#include "ui/member/member_center.h"

#include "kit/scombo_view.h"
#include "kit/stab_ctrl.h"
#include "kit/win_api.h"

using namespace SOUI;

CMemberCenter::CMemberCenter() : TMemberCenterBase(L"LAYOUT:XML_MEMBER") {
    // A close from the system only hides it, as its close button does: the main window keeps
    // it (and the controls it points to) for its whole life.
    SetCloseCommand(L"MemberCenterClose");
}

CMemberCenter::~CMemberCenter() {
    m_passwordCountdown.Stop();
}

// Tick events for another view are refused, not passed to the base.
BOOL CMemberCenter::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EventThreadCodeMemberChange::EventID) {
        if (!IsViewWindowEvent<EventThreadCodeMemberChange>(evt))
            return FALSE;
        OnPasswordCodeTick();
        return TRUE;
    }
    return OnHandleEvent(evt);
}

void CMemberCenter::ShowPage(int page) {
    if (auto* tab = sobj_cast<STabCtrl>(m_pTab))
        tab->SetCurSel(page);
    // Slides in only from hidden. An already visible window only changes page.
    if (!IsWindowVisible()) {
        KeepOwnerClear();
        AnimateHostWindow(220, 0x40010);
        SetForegroundWindow();
    }
}

void CMemberCenter::FinishClose() {
    ShowWindow(SW_HIDE);
}

void CMemberCenter::RefreshMorePages(int current) {
    // The password page needs nothing on refresh but its flag cleared.
    if (current == MEMBER_PAGE_PASSWORD || m_bPageDirty[MEMBER_PAGE_PASSWORD])
        m_bPageDirty[MEMBER_PAGE_PASSWORD] = 0;
    // The records page refetches whenever it is current or dirty, starting from the all filter and
    // combo row 0.
    if (current == MEMBER_PAGE_RECORDS || m_bPageDirty[MEMBER_PAGE_RECORDS]) {
        m_bPageDirty[MEMBER_PAGE_RECORDS] = 0;
        m_bFetchRecords = 1;
        if (auto* combo = sobj_cast<SComboView>(Child(L"pay_cbx_combox_MemberCenter")))
            combo->SetCurSel(0);
        m_nStatusFilter = PAY_STATUS_ALL;
        m_strStatusFilterText = m_vecStatusRows[0];
        LoadPayRecords();
    }
}

bool CMemberCenter::OnMoreCommand(const SStringW& name) {
    if (name == L"left_pay_records")
        PrevPayRecordsPage();
    else if (name == L"right_pay_records")
        NextPayRecordsPage();
    else if (name == L"btn_password_name")
        ChangePassword();
    else if (name == L"get_code11")
        SendPasswordSmsCode();
    else
        return false;
    // Unknown names returned false above, so the base leaves the command unhandled.
    return true;
}

// The base countdowns end first, then the password countdown and its tick event.
void CMemberCenter::EndCountdowns() {
    TMemberCenterBase::EndCountdowns();
    m_passwordCountdown.Stop();
    RemoveThreadEvent<EventThreadCodeMemberChange>();
}
