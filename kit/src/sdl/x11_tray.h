// The notification area of an X11 desktop: each icon is a small SDL window
// docked by the running tray manager (the system tray protocol and XEmbed);
// clicks on it reach the kit's tray as clicks on the icon. An icon added or
// changed is shown at the backend's next pass over the windows, after they
// are painted: its window and the round trips to the X server come after the
// first frame of the window that added it.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "kit/sapplication.h"
#include "kit/stray.h"

struct SDL_Window;
union SDL_Event;

namespace SOUI {
namespace raster {

class SX11Tray : public ITrayPresenter {
public:
    explicit SX11Tray(SApplication& app);
    ~SX11Tray() override;
    SX11Tray(const SX11Tray&) = delete;
    SX11Tray& operator=(const SX11Tray&) = delete;

    // A tray manager owns the selection _NET_SYSTEM_TRAY_S<screen>.
    bool IsAvailable() override;
    void ShowIcon(HWND hwnd, UINT id) override;
    void RemoveIcon(HWND hwnd, UINT id) override;
    // Shows the icons added or changed since the last call.
    void ShowPending();

    // Handles an SDL event of an icon window; false for other windows.
    bool OnEvent(const SDL_Event& e);
    // The SDL window of an icon (null: none).
    SDL_Window* IconWindow(HWND hwnd, UINT id) const;
    // Whether the icon was offered to a tray manager.
    bool IsDocked(HWND hwnd, UINT id) const;

private:
    struct Icon {
        SDL_Window* window = nullptr;
        bool docked = false;
    };
    using Key = std::pair<HWND, UINT>;

    void Show(const Key& key);
    void Paint(const Key& key, Icon& icon);
    bool Dock(SDL_Window* window);
    const Key* FindByWindowId(uint32_t windowId) const;

    SApplication& m_app;
    std::map<Key, Icon> m_icons;
    std::set<Key> m_pending;  // added or changed, not shown yet
};

}  // namespace raster
}  // namespace SOUI
