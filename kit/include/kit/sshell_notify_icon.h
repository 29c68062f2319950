// The tray icon control ("shellnotifyicon"): attributes "id", "menu" (a menu
// resource key), "ico" and "tip". Its notification record gets the full size
// (952) once the control is part of a host window, and the program then adds it
// with Shell_NotifyIconW(NIM_ADD). The control deletes the icon when it is
// released. The kit handles its clicks: a left press restores a minimised host
// (SW_SHOWNORMAL and foreground) and minimises it otherwise; a right press pops
// the menu at the cursor with the host as owner; a re-created taskbar adds the
// icon again.
#pragma once

#include "kit/swindow.h"

namespace SOUI {

class SShellNotifyIcon : public SWindow {
    SOUI_CLASS_NAME(SShellNotifyIcon, SWindow, L"shellnotifyicon")
public:
    SShellNotifyIcon();
    ~SShellNotifyIcon() override;

    NOTIFYICONDATAW* GetIconData() { return &m_nid; }
    const NOTIFYICONDATAW& GetNotifyData() const { return m_nid; }
    // Sets the tip (and updates an icon that was added).
    BOOL SetTip(LPCWSTR tip);
    const SStringW& GetMenuKey() const { return m_strMenu; }
    const SStringW& GetIconKey() const { return m_strIcon; }

    // Tray callbacks (from the host).
    void OnTrayLButtonDown();
    void OnTrayRButtonDown();
    void OnTaskbarCreated();

    // "menu", "ico", "tip"; "id" is the window id and the icon id.
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    void OnInitFinished(pugi::xml_node xmlNode) override;

private:
    NOTIFYICONDATAW m_nid{};
    SStringW m_strMenu;
    SStringW m_strIcon;
};

}  // namespace SOUI
