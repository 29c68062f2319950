// The notification area (tray). The headless host records the icons and lets a
// test click them; a click is delivered to the icon's window as its callback.
#pragma once

#include <map>
#include <vector>

#include "kit/sstring.h"
#include "kit/wtypes.h"

// Shell_NotifyIconW: NIM_ADD (fails when the icon exists), NIM_MODIFY, NIM_DELETE.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data);

namespace SOUI {

// Callback message a tray icon sends to its window: wparam = icon id,
// lparam = WM_LBUTTONDOWN or WM_RBUTTONDOWN.
constexpr UINT WM_KIT_TRAYNOTIFY = 0xBF10;

class STrayHost;

// Shows the icons in a real notification area (a display's tray).
class ITrayPresenter {
public:
    virtual ~ITrayPresenter() = default;
    // Whether a notification area runs to show icons in.
    virtual bool IsAvailable() = 0;
    // The icon was added or changed.
    virtual void ShowIcon(HWND hwnd, UINT id) = 0;
    virtual void RemoveIcon(HWND hwnd, UINT id) = 0;
};

class STrayHost {
public:
    struct Icon {
        HWND hwnd = 0;
        UINT id = 0;
        SStringW tip;
    };

    BOOL Notify(DWORD message, const NOTIFYICONDATAW& data);
    bool HasIcon(HWND hwnd, UINT id) const;
    std::vector<Icon> GetIcons() const;
    // A left or right press on an icon; false when there is no such icon.
    bool Click(HWND hwnd, UINT id, bool right);
    // The taskbar was re-created: the icons are gone and their windows are told
    // ("TaskbarCreated"), so they add them again.
    void TaskbarCreated();

    // Icons are also shown by the presenter (null: recorded only).
    void SetPresenter(ITrayPresenter* presenter);
    // Whether icons can be seen and clicked: always when only recorded, else
    // when the display runs a notification area. Without one a window that
    // would close to the tray should minimise instead.
    bool IsAvailable() const;

private:
    std::map<std::pair<HWND, UINT>, Icon> m_icons;
    ITrayPresenter* m_presenter = nullptr;
};

// Message sent for every icon when the taskbar is re-created (wparam: icon id).
constexpr UINT WM_KIT_TASKBARCREATED = 0xBF11;

}  // namespace SOUI
