/*
 * On WM_INITDIALOG the box selects the page of its kind and fills in its text only for kind 1; OK
 * ends it with IDOK, and for kind 4 it first runs the member-centre runner that the program set
 * once through a shared static.
 */
#include "ui/shell/boxes/tip_box.h"

#include "kit/sevents.h"
#include "ui/shell/boxes/box_page.h"

using namespace SOUI;

namespace {

// Function-local static: it is built on first use, so it exists whenever SetMemberCentreRunner is
// called, and it stays empty until then.
CTipBox::MemberCentreRunner& MemberCentre() {
    static CTipBox::MemberCentreRunner runner;
    return runner;
}

}  // namespace

CTipBox::CTipBox(int kind, const SStringW& text)
    : SHostDialog(L"LAYOUT:XML_TIPBOX"), m_nKind(kind), m_strText(text) {}

void CTipBox::SetMemberCentreRunner(MemberCentreRunner runner) {
    MemberCentre() = std::move(runner);
}

BOOL CTipBox::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITDIALOG) {
        ShowBoxPage(*this, L"tab_tip_main", m_nKind);
        if (m_nKind == TIPBOX_MESSAGE)
            if (SWindow* tip = FindChildByName(L"register_tip"))
                tip->SetWindowText(m_strText);
    }
    return FALSE;  // the kit's own handling follows
}

BOOL CTipBox::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        if (evt->nameFrom == L"btn_close") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (evt->nameFrom == L"btn_OK") {
            if (m_nKind == TIPBOX_EXPIRED && MemberCentre()) {
                // The runner is copied before the call, so the function being run stays alive even
                // if the stored runner is replaced while the modal member centre is open.
                const MemberCentreRunner runner = MemberCentre();
                runner();
            }
            // Because the runner is modal, the box ends only after the member centre has closed.
            EndDialog(IDOK);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(evt);
}
