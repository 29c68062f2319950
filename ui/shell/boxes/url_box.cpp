#include "ui/shell/boxes/url_box.h"

#include "kit/sedit.h"
#include "kit/sevents.h"

using namespace SOUI;

CUrlBox::CUrlBox(const SStringW& url) : SHostDialog(L"LAYOUT:XML_URLBOX"), m_strUrl(url) {}

BOOL CUrlBox::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITDIALOG)
        if (auto* edit = FindChildByName2<SEdit>(L"url_text")) {
            edit->SetWindowText(m_strUrl.c_str());
            edit->SetFocus();
            // All of it selected, the caret at its start: the address shows from its beginning.
            edit->SetSel(-1, 0);
        }
    return FALSE;  // the kit's own handling follows
}

BOOL CUrlBox::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        if (evt->nameFrom == L"url_close") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (evt->nameFrom == L"url_ok") {
            EndDialog(IDOK);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(evt);
}
