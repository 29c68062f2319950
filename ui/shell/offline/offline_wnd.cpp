/*
 * Puts the two off-line windows over the main window. Each ShowOffline places its window topmost
 * at a fixed offset from the main window's recorded top-left corner and shows it; each close hides
 * it and gives the foreground back to the owner saved at that show. The shared base selects page 0
 * of "tab_tip_main" at initialisation and again on every show, so a window reopened after the user
 * changed tabs starts on the first page. Only command events are handled here, and any event not
 * handled goes on to the kit.
 */
#include "ui/shell/offline/offline_wnd.h"

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "kit/win_api.h"

using namespace SOUI;

namespace {

constexpr int kMemberPagePassword = 2;
constexpr int kOfflineDx = 23;
constexpr int kOfflineDy = 247;
constexpr int kOffline200Dx = 38;
constexpr int kOffline200Dy = 187;
constexpr int kOffline200Width = 300;
constexpr int kOffline200Height = 200;

}  // namespace

// --- shared --------------------------------------------------------------------------------

BOOL COffLineWndBase::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& lResult) {
    if (msg == WM_INITDIALOG) {
        m_pTab = FindChildByName2<STabCtrl>(L"tab_tip_main");
        if (m_pTab)
            m_pTab->SetCurSel(0);
        // This is the only place the flag is set, so IsInitialised tells whether the layout has
        // been built.
        m_bInitialised = 1;
        lResult = 0;
    }
    return FALSE;  // the kit's own handling follows
}

void COffLineWndBase::Place(HWND owner, int x, int y, int cx, int cy, UINT flags) {
    // HideToOwner brings forward the owner kept here, so a later show with another owner replaces
    // it.
    m_hOwner = owner;
    g_logger->Info(L"跳出下线界面");
    if (m_pTab)
        m_pTab->SetCurSel(0);
    // HWND_TOPMOST keeps the window above the main window until it is hidden.
    SetWindowPos(HWND_TOPMOST, x, y, cx, cy, flags);
    KeepOwnerClear();
}

void COffLineWndBase::HideToOwner() {
    ShowWindow(SW_HIDE);
    // An owner of 0 skips the foreground call and the window is only hidden.
    if (m_hOwner)
        ::SetForegroundWindow(m_hOwner);
}

// --- COffLineWnd ---------------------------------------------------------------------------

COffLineWnd::COffLineWnd() : COffLineWndBase(L"LAYOUT:xml_offline") {}

void COffLineWnd::ShowOffline(HWND owner) {
    // SWP_NOSIZE keeps the layout's own size, so the zero width and height are ignored; with the
    // main window at (100, 50) the window goes to (123, 297).
    Place(owner, g_nMainWndLeft + kOfflineDx, g_nMainWndTop + kOfflineDy, 0, 0,
          SWP_NOSIZE | SWP_SHOWWINDOW);
    // A layout without "maintipText" still shows, with the text it already had.
    if (SWindow* text = FindChildByName(L"maintipText"))
        text->SetWindowText(g_strOfflineTip);
    ShowWindow(SW_SHOW);
}

BOOL COffLineWnd::_HandleEvent(EventArgs* evt) {
    if (!evt || evt->GetID() != EVT_CMD)
        return SHostWnd::_HandleEvent(evt);
    if (evt->nameFrom == L"btn_close") {
        // After a password change elsewhere the user logs in again.
        if (g_bPasswordChangedKick)
            CClientFacade::GetInstance()->Restart();
        HideToOwner();
        return TRUE;
    }
    if (evt->nameFrom == L"link_change_passwd")
        return TRUE;
    return SHostWnd::_HandleEvent(evt);
}

// --- COffLineWnd200 ------------------------------------------------------------------------

COffLineWnd200::COffLineWnd200(MemberPageOpener openMemberPage)
    : COffLineWndBase(L"LAYOUT:xml_offline200"), m_openMemberPage(std::move(openMemberPage)) {}

void COffLineWnd200::ShowOffline(HWND owner) {
    // The size is given here; with the main window at (100, 50) the window covers (138, 237) to
    // (438, 437).
    Place(owner, g_nMainWndLeft + kOffline200Dx, g_nMainWndTop + kOffline200Dy, kOffline200Width,
          kOffline200Height, SWP_SHOWWINDOW);
    ShowWindow(SW_SHOW);
}

BOOL COffLineWnd200::_HandleEvent(EventArgs* evt) {
    if (!evt || evt->GetID() != EVT_CMD)
        return SHostWnd::_HandleEvent(evt);
    if (evt->nameFrom == L"btn_close") {
        HideToOwner();
        return TRUE;
    }
    if (evt->nameFrom == L"link_change_passwd") {
        // A window built without an opener only hides on this link.
        if (m_openMemberPage)
            m_openMemberPage(kMemberPagePassword);
        // Unlike "btn_close", the owner is not brought to the foreground here.
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return SHostWnd::_HandleEvent(evt);
}
