// The kit's tray in Windows' notification area. Clicks and the taskbar's restart arrive inside
// SDL's message pump; they come back as SDL events, so the kit's handlers (a menu's modal loop
// among them) run from the loop, not from inside the pump.
#include <SDL.h>

#include <map>
#include <utility>

#include "kit/shost_wnd.h"
#include "kit/sshell_notify_icon.h"
#include "sdl/no_tray.h"
#include "sdl/notify_area.h"
#include "sdl/system_tray.h"

namespace SOUI {
namespace raster {

namespace {

// These are the codes for the registered SDL user event. For the two clicks, data1 carries the
// icon's number.
constexpr Sint32 kClickLeft = 1;
constexpr Sint32 kClickRight = 2;
constexpr Sint32 kTaskbarCreated = 3;

// Numbers each (window, id) pair for NotifyArea. NotifyArea's click and restart callbacks become
// queued SDL events, and OnEvent maps them back to the pair.
class SWin32Tray : public ITrayPresenter {
public:
    // m_event is declared before m_area, so it is set before any callback that reads it can run.
    // SDL_RegisterEvents returns (Uint32)-1 when no event type is left, and then Push and OnEvent
    // do nothing.
    explicit SWin32Tray(SApplication& app)
        : m_app(app),
          m_event(SDL_RegisterEvents(1)),
          m_area(
              [this](unsigned icon, bool right) { Push(right ? kClickRight : kClickLeft, icon); },
              [this] { Push(kTaskbarCreated, 0); }) {}

    bool IsAvailable() override { return m_area.IsAvailable(); }

    // A new pair gets the next number, starting at 1. A pair already shown keeps its number, so
    // showing it again updates the same icon.
    void ShowIcon(HWND hwnd, UINT id) override {
        const Key key(hwnd, id);
        auto it = m_ids.find(key);
        if (it == m_ids.end())
            it = m_ids.emplace(key, ++m_lastId).first;
        SStringW tip;
        // When several records match, the last one's tip is used.
        for (const STrayHost::Icon& rec : m_app.GetTray().GetIcons())
            if (rec.hwnd == hwnd && rec.id == id)
                tip = rec.tip;
        SAutoRefPtr<IBitmap> bmp;
        if (SHostWnd* host = m_app.GetHost(hwnd))
            if (auto* tray = sobj_cast<SShellNotifyIcon>(host->FindChildByID(static_cast<int>(id))))
                if (!tray->GetIconKey().IsEmpty())
                    bmp = m_app.LoadImage(tray->GetIconKey());
        // Without a loaded image of positive size, the area gets null pixels and zero sizes.
        const bool picture = bmp && bmp->Width() > 0 && bmp->Height() > 0;
        m_area.Show(it->second, tip.str(), picture ? bmp->GetPixelBits() : nullptr,
                    picture ? bmp->Width() : 0, picture ? bmp->Height() : 0);
    }

    // A pair that was never shown, or was already removed, is ignored.
    void RemoveIcon(HWND hwnd, UINT id) override {
        const auto it = m_ids.find(Key(hwnd, id));
        if (it == m_ids.end())
            return;
        m_area.Remove(it->second);
        m_ids.erase(it);
    }

    bool OnEvent(const SDL_Event& e) {
        if (m_event == static_cast<Uint32>(-1) || e.type != m_event)
            return false;
        // Clearing the map gives re-added icons fresh numbers; m_lastId keeps counting, so old
        // numbers are not reused.
        if (e.user.code == kTaskbarCreated) {
            // The kit's icons are told, and their windows add them again.
            m_ids.clear();
            m_app.GetTray().TaskbarCreated();
            return true;
        }
        // The pair is found by a linear scan over the numbers. If the icon was removed before its
        // click arrived, nothing matches, but the event is still consumed.
        const unsigned icon = static_cast<unsigned>(reinterpret_cast<uintptr_t>(e.user.data1));
        for (const auto& [key, id] : m_ids)
            if (id == icon) {
                m_app.GetTray().Click(key.first, key.second, e.user.code == kClickRight);
                break;
            }
        return true;
    }

private:
    using Key = std::pair<HWND, UINT>;

    // May run inside SDL's message pump. The event is only queued here, and OnEvent handles it
    // later from the loop.
    void Push(Sint32 code, unsigned icon) {
        if (m_event == static_cast<Uint32>(-1))
            return;
        SDL_Event e{};
        e.type = m_event;
        e.user.code = code;
        e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(icon));
        SDL_PushEvent(&e);
    }

    SApplication& m_app;
    const Uint32 m_event;
    NotifyArea m_area;
    std::map<Key, unsigned> m_ids;
    unsigned m_lastId = 0;
};

}  // namespace

// Only the "windows" video driver gets the notification-area tray.
std::unique_ptr<ITrayPresenter> MakeSystemTray(SApplication& app, const std::string& driver) {
    if (driver == "windows")
        return std::make_unique<SWin32Tray>(app);
    return std::make_unique<SNoTray>();
}

bool OnSystemTrayEvent(ITrayPresenter* tray, const SDL_Event& e) {
    // A tray of any other type, such as SNoTray, fails the cast and leaves the event unhandled.
    auto* win32 = dynamic_cast<SWin32Tray*>(tray);
    return win32 && win32->OnEvent(e);
}

}  // namespace raster
}  // namespace SOUI
