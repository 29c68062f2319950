/*
 * Runs the update confirmation box: on WM_INITDIALOG it selects the page given at construction,
 * and its command handler maps the layout's buttons to end codes, opening the download page first
 * when the OK button of the failed-update page is pressed.
 */
#include "ui/shell/boxes/back_box.h"

#include "core/open_url.h"
#include "kit/sevents.h"
#include "service/api_urls.h"
#include "ui/shell/boxes/box_page.h"

using namespace SOUI;

CBackBox::CBackBox(int page) : SHostDialog(L"LAYOUT:XML_BACKBOX"), m_nPage(page) {}

BOOL CBackBox::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITDIALOG)
        ShowBoxPage(*this, L"tab_back_main", m_nPage);
    return FALSE;  // the kit's own handling follows
}

BOOL CBackBox::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        const SStringW& name = evt->nameFrom;
        if (name == L"btn_gameback_ok") {
            OpenUrl(GetDownloadPageUrl());
            EndDialog(IDOK);
            return TRUE;
        }
        if (name == L"btn_updater_ok") {
            EndDialog(IDOK);
            return TRUE;
        }
        // Both cancel buttons, named as in the layout, end the box with IDCANCEL; any other
        // command goes on to the base dialog.
        if (name == L"btn_gameback_cancle" || name == L"btn_updater_cancle") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(evt);
}
