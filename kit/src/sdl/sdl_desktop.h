// The display's clipboard and work areas, handed to the platform while the backend is attached
// on a display: the clipboard is SDL's (the X11 selection), a screen's work area the desktop's
// (_NET_WORKAREA on X11) on that screen or else the screen's bounds, asked each time so a panel
// or a screen added later counts. SDL's video calls belong to the UI thread: asked from another
// thread, it gives nothing.
#pragma once

#include <thread>

#include "platform/display_desktop.h"

namespace SOUI::raster {

class SSdlDesktop : public plat::IDisplayDesktop {
public:
    bool SetClipboardText(const std::wstring& text) override;
    bool GetClipboardText(std::wstring* text) override;
    bool GetWorkArea(plat::ScreenRect* area) override;
    bool GetWorkAreaNear(const plat::ScreenRect& rect, plat::ScreenRect* area) override;

private:
    bool OnOwnThread() const { return std::this_thread::get_id() == m_thread; }

    const std::thread::id m_thread = std::this_thread::get_id();
};

}  // namespace SOUI::raster
