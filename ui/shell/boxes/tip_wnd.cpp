/*
 * On WM_INITDIALOG the prompt selects page m_nPage, moves itself above other windows at the main
 * window's corner plus fixed offsets, and then keeps itself inside the work area; "btn_close" ends
 * it with IDOK and "btn_close1" with IDCANCEL.
 */
#include "ui/shell/boxes/tip_wnd.h"

#include "kit/sevents.h"
#include "ui/shell/boxes/box_page.h"

using namespace SOUI;

CTipWnd::CTipWnd(int top, int left) : SHostDialog(L"LAYOUT:tipwnd"), m_nTop(top), m_nLeft(left) {}

BOOL CTipWnd::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_INITDIALOG) {
        ShowBoxPage(*this, L"tab_tip_main", m_nPage);
        // For example, with the main window's left at 100 and top at 50, the prompt goes to (138,
        // 287); SWP_NOSIZE keeps the size the layout gave it.
        SetWindowPos(HWND_TOPMOST, m_nLeft + kOffsetX, m_nTop + kOffsetY, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
        // Runs after the move, so it checks the final position.
        KeepInWorkArea();
    }
    return FALSE;  // the kit's own handling follows
}

BOOL CTipWnd::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        if (evt->nameFrom == L"btn_close") {
            EndDialog(IDOK);
            return TRUE;
        }
        if (evt->nameFrom == L"btn_close1") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(evt);
}
