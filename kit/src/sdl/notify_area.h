// The Windows notification area through Shell_NotifyIcon, with no kit types (the Win32 side of
// the tray). Its icons belong to a hidden window of the calling thread, which that thread's
// message pump serves: a top-level window, never shown, since "TaskbarCreated" is broadcast to
// top-level windows only (a message-only window would never hear that Explorer restarted).
// The program runs elevated and Explorer does not: the window lets Explorer's two messages
// (its restart and the icons' callback) through the system's message filter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace SOUI {
namespace raster {

class NotifyArea {
public:
    using Clicked = std::function<void(unsigned icon, bool right)>;
    using Recreated = std::function<void()>;

    NotifyArea(Clicked clicked, Recreated recreated);
    ~NotifyArea();
    NotifyArea(const NotifyArea&) = delete;
    NotifyArea& operator=(const NotifyArea&) = delete;

    // Whether a taskbar runs to show icons in.
    bool IsAvailable() const;
    // Whether the window lets Explorer's messages in (both filter changes succeeded).
    bool ExplorerMessagesAllowed() const;
    // Adds or changes an icon: its tip and its picture (w x h, 0xAARRGGBB, not premultiplied;
    // none: the application's icon).
    bool Show(unsigned icon, const std::wstring& tip, const uint32_t* argb, int w, int h);
    void Remove(unsigned icon);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace raster
}  // namespace SOUI
