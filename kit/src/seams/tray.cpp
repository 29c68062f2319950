/*
 * Keeps the kit's own table of tray icons, keyed by owner window and id, in place of the shell's
 * notification area. Shell_NotifyIconW routes into Notify, which updates the table and tells the
 * presenter to show or remove icons. Clicks from the presenter become messages to the owner
 * window.
 */
#include "kit/stray.h"

#include "kit/sapplication.h"
#include "kit/win_api.h"

namespace SOUI {

BOOL STrayHost::Notify(DWORD message, const NOTIFYICONDATAW& data) {
    const auto key = std::make_pair(data.hWnd, data.uID);
    switch (message) {
        case NIM_ADD:
            // Adding a key that already exists fails and leaves the presenter untouched.
            if (m_icons.count(key))
                return FALSE;
            m_icons[key] = Icon{data.hWnd, data.uID, SStringW(data.szTip)};
            if (m_presenter)
                m_presenter->ShowIcon(data.hWnd, data.uID);
            return TRUE;
        case NIM_MODIFY: {
            auto it = m_icons.find(key);
            if (it == m_icons.end())
                return FALSE;
            // A modify takes only the tip, and only when NIF_TIP is set, but the presenter is told
            // in every case so that it redraws.
            if (data.uFlags & NIF_TIP)
                it->second.tip = data.szTip;
            if (m_presenter)
                m_presenter->ShowIcon(data.hWnd, data.uID);
            return TRUE;
        }
        case NIM_DELETE:
            if (!m_icons.erase(key))
                return FALSE;
            if (m_presenter)
                m_presenter->RemoveIcon(data.hWnd, data.uID);
            return TRUE;
        default:
            return FALSE;
    }
}

bool STrayHost::HasIcon(HWND hwnd, UINT id) const {
    return m_icons.count(std::make_pair(hwnd, id)) > 0;
}

std::vector<STrayHost::Icon> STrayHost::GetIcons() const {
    std::vector<Icon> out;
    for (const auto& kv : m_icons)
        out.push_back(kv.second);
    return out;
}

bool STrayHost::Click(HWND hwnd, UINT id, bool right) {
    if (!HasIcon(hwnd, id))
        return false;
    SendMessageW(hwnd, WM_KIT_TRAYNOTIFY, id, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN);
    return true;
}

void STrayHost::SetPresenter(ITrayPresenter* presenter) {
    // The old presenter drops every icon and the new one is given every icon, so the icons move
    // across when the presenter changes.
    if (m_presenter)
        for (const auto& kv : m_icons)
            m_presenter->RemoveIcon(kv.first.first, kv.first.second);
    m_presenter = presenter;
    if (m_presenter)
        for (const auto& kv : m_icons)
            m_presenter->ShowIcon(kv.first.first, kv.first.second);
}

bool STrayHost::IsAvailable() const {
    return !m_presenter || m_presenter->IsAvailable();
}

void STrayHost::TaskbarCreated() {
    // The keys are copied because the table is cleared before the owners hear of it, so an owner
    // that re-adds its icon in reply to WM_KIT_TASKBARCREATED finds an empty table.
    std::vector<std::pair<HWND, UINT>> icons;
    for (const auto& kv : m_icons)
        icons.push_back(kv.first);
    for (const auto& icon : icons)
        if (m_presenter)
            m_presenter->RemoveIcon(icon.first, icon.second);
    m_icons.clear();
    for (const auto& icon : icons)
        SendMessageW(icon.first, WM_KIT_TASKBARCREATED, icon.second, 0);
}

}  // namespace SOUI

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    // Only the UI thread may change the table, and only a structure of the expected size is
    // accepted.
    if (!app || !data || !app->IsUiThread())
        return FALSE;
    if (data->cbSize != kNotifyIconDataSize)
        return FALSE;
    return app->GetTray().Notify(message, *data);
}
