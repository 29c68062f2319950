/*
 * Turns a zero-size, message-transparent child window into a shell notification (tray) icon for
 * its host window. OnInitFinished fills the NOTIFYICONDATA from the host HWND and the window ID,
 * and adding the icon happens in OnTaskbarCreated. Updates and removal are sent only while the
 * application's tray registry reports the icon. A left click toggles between minimized and
 * restored, and a right click pops up the menu named by the "menu" attribute.
 */
#include "kit/sshell_notify_icon.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"
#include "kit/smenu.h"

namespace SOUI {

SShellNotifyIcon::SShellNotifyIcon() {
    m_bMsgTransparent = true;
    m_layout.hasWidth = m_layout.hasHeight = true;  // takes no room
}

SShellNotifyIcon::~SShellNotifyIcon() {
    SApplication* app = SApplication::getSingletonPtr();
    // A cbSize equal to kNotifyIconDataSize marks data filled by OnInitFinished; the icon is
    // deleted only if it was set up and the tray still lists it.
    if (app && m_nid.cbSize == kNotifyIconDataSize && app->GetTray().HasIcon(m_nid.hWnd, m_nid.uID))
        Shell_NotifyIconW(NIM_DELETE, &m_nid);
}

void SShellNotifyIcon::OnInitFinished(pugi::xml_node) {
    SHostWnd* host = GetHostWnd();
    m_nid.cbSize = kNotifyIconDataSize;
    m_nid.hWnd = host ? host->m_hWnd : 0;
    m_nid.uID = static_cast<UINT>(GetID());
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // Tray events come back to the host window as WM_KIT_TRAYNOTIFY.
    m_nid.uCallbackMessage = WM_KIT_TRAYNOTIFY;
    SetTip(GetToolTipText().c_str());
}

BOOL SShellNotifyIcon::SetTip(LPCWSTR tip) {
    const SStringW text(tip);
    // The tip is cut to 127 characters so that the terminator fits the 128-character szTip field,
    // and m_strTip keeps the cut text.
    const int n = std::min(text.GetLength(), 127);
    std::copy(text.c_str(), text.c_str() + n, m_nid.szTip);
    m_nid.szTip[n] = L'\0';
    m_strTip = SStringW(m_nid.szTip);
    SApplication* app = SApplication::getSingletonPtr();
    // Before the icon is registered the new tip is only stored, and the call reports TRUE; it is
    // sent with the next NIM_ADD.
    if (app && m_nid.cbSize == kNotifyIconDataSize && app->GetTray().HasIcon(m_nid.hWnd, m_nid.uID))
        return Shell_NotifyIconW(NIM_MODIFY, &m_nid);
    return TRUE;
}

void SShellNotifyIcon::OnTrayLButtonDown() {
    SHostWnd* host = GetHostWnd();
    if (!host)
        return;
    if (host->IsIconic()) {
        host->ShowWindow(SW_SHOWNORMAL);
        host->SetForegroundWindow();
    } else {
        host->ShowWindow(SW_MINIMIZE);
    }
}

void SShellNotifyIcon::OnTrayRButtonDown() {
    SHostWnd* host = GetHostWnd();
    if (!host)
        return;
    SMenu menu;
    // The menu is reloaded from its resource key at every right click; an unloadable key shows
    // nothing.
    if (!menu.LoadMenu(m_strMenu))
        return;
    const CRect rc = host->GetWindowRect();
    // With flags 0, a chosen command is posted to the host as WM_COMMAND.
    menu.TrackPopupMenu(0, rc.right, rc.bottom, host->m_hWnd);
}

void SShellNotifyIcon::OnTaskbarCreated() {
    // Adds the icon only once OnInitFinished has filled the data.
    if (m_nid.cbSize == kNotifyIconDataSize)
        Shell_NotifyIconW(NIM_ADD, &m_nid);
}

HRESULT SShellNotifyIcon::SetAttributeW(const SStringW& name, const SStringW& value,
                                        BOOL bLoading) {
    if (name.CompareNoCase(L"menu") == 0) {
        m_strMenu = value;
        return OnAttribute(name, value, bLoading, S_FALSE);
    }
    if (name.CompareNoCase(L"ico") == 0) {
        m_strIcon = value;
        return OnAttribute(name, value, bLoading, S_FALSE);
    }
    if (name.CompareNoCase(L"tip") == 0) {
        const HRESULT hr = SWindow::SetAttributeW(name, value, bLoading);
        // During loading the tip is applied later by OnInitFinished; afterwards it is pushed at
        // once.
        if (!bLoading)
            SetTip(GetToolTipText().c_str());
        return hr;
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

}  // namespace SOUI
