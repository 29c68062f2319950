/*
 * Drives the drop-down panel under the user name. WM_INITDIALOG finds its two texts and fills them
 * from the global user name and expiry. The command handler maps each button name to one action
 * and hides the panel after it. m_bShown is reset whenever the panel hides, so the main window's
 * next click on the user name sees it closed.
 */
#include "ui/shell/account/user_name_menu.h"

#include "common/user_state.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "ui/shell/main/main_children.h"

using namespace SOUI;

namespace {

constexpr wchar_t kExpiryPrefix[] = L"有效期：";

struct PageButton {
    const wchar_t* name;
    int page;
};
// Each button name is paired with the page index passed to ShowMemberPage, so changing an index
// changes which member-centre page that button opens.
constexpr PageButton kPageButtons[] = {
    {L"btn_xufei", 0}, {L"bind_phone_btn", 1}, {L"change_password_btn", 2}, {L"pay_rexode_btn", 3}};

}  // namespace

CUserNameMenu::CUserNameMenu(IMainChildren* children)
    : SHostWnd(L"LAYOUT:XML_usename_xiala"), m_pChildren(children) {}

BOOL CUserNameMenu::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT& lResult) {
    if (msg == WM_CLOSE) {
        // A close from the system closes the panel as a click elsewhere does; the main window
        // keeps it for its whole life.
        HidePanel();
        lResult = 0;
        return TRUE;
    }
    if (msg == WM_INITDIALOG) {
        m_pUserNameText = FindChildByName(L"user_name");
        m_pExpiryText = FindChildByName(L"huiyuan_time");
        if (m_pUserNameText)
            m_pUserNameText->SetWindowText(g_strUserName);
        RefreshExpiry();
        m_bShown = 0;
    }
    return FALSE;  // the kit's own handling follows
}

void CUserNameMenu::RefreshExpiry() {
    if (m_pExpiryText)
        m_pExpiryText->SetWindowText(SStringW(kExpiryPrefix) + g_strExpireTime);
}

void CUserNameMenu::HidePanel() {
    ShowWindow(SW_HIDE);
    m_bShown = 0;
}

BOOL CUserNameMenu::_HandleEvent(EventArgs* evt) {
    // Null events and events that are not commands go straight to SHostWnd's handler.
    if (!evt || evt->GetID() != EVT_CMD)
        return SHostWnd::_HandleEvent(evt);
    const SStringW& name = evt->nameFrom;
    if (name == L"btn_kefu") {
        if (CClientCore* core = CClientFacade::GetInstance()->GetCore())
            core->OpenServiceChat();
        HidePanel();
        return TRUE;
    }
    for (const PageButton& button : kPageButtons) {
        if (name == button.name) {
            if (m_pChildren)
                m_pChildren->ShowMemberPage(button.page);
            HidePanel();
            return TRUE;
        }
    }
    if (name == L"exit_login_btn") {
        HidePanel();
        CClientFacade::GetInstance()->ExitApp();
        return TRUE;
    }
    // These two are taken here with no action: the panel is not hidden and SHostWnd's handler does
    // not see them.
    if (name == L"btn_close" || name == L"btn_OK")
        return TRUE;
    return SHostWnd::_HandleEvent(evt);
}
