// The kit on SDL2: one borderless native window per host window, painted
// through the raster target, with SDL's input turned into the kit's messages.
//
// The program's entry:
//   SOUI::SSdlBackend sdl;                        // SDL video, fonts, images
//   if (!sdl.IsOk()) ... sdl.GetError() ...
//   SOUI::SApplication app(sdl.GetRenderFactory(), L"SOUIHOST");
//   sdl.Attach(app);                              // loop, tray, clipboard, work area
//   ... create the windows, app.Run(main) ...
//   sdl.Detach();                                 // before the application goes
//
// Native windows follow their hosts: created with the host, shown, hidden,
// minimised, moved, resized, kept on top and titled as the host is; a host's
// AnimateHostWindow is played (slides, centre open, fade) over its duration
// when the loop next goes idle. Painting repaints only what changed between
// two paintings. A caption drag moves the host (the kit's SCaption) and the
// window follows; a move by the window manager moves the host (WM_MOVE).
//
// Input: mouse moves, presses and releases (left and right), the wheel
// (WM_MOUSEWHEEL), leaving the window (WM_MOUSELEAVE), keys (WM_KEYDOWN and
// WM_KEYUP with the modifier flags in lparam), text input (WM_CHAR per
// character, any script), focus (the focused host becomes the active window),
// close requests (WM_SYSCOMMAND SC_CLOSE).
//
// The loop waits in SDL for input, timers and messages from other threads on a
// display; with SDL's offscreen driver (or no window) it waits on the kit's
// own queue. Either way an idle program uses no CPU.
//
// Video drivers: SDL's choice (SDL_VIDEODRIVER is honoured: "x11" under a
// display or Xvfb, "offscreen" without one). Screenshots work with any.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/sapplication.h"
#include "kit/sclipboard.h"
#include "kit/sdl/sraster_render_target.h"

struct SDL_Window;
union SDL_Event;

namespace SOUI {

namespace raster {
class SMenuPresenter;
class SNativeWindow;
class SX11Tray;
class SSdlDesktop;
}  // namespace raster

struct SSdlOptions {
    // The SDL video driver ("" = SDL's choice or SDL_VIDEODRIVER).
    std::string videoDriver;
    // When SDL's choice fails (no display), fall back to the offscreen driver.
    bool offscreenFallback = true;
    // The font file ("" = SRasterRenderFactory::DefaultFontFile()).
    std::string fontFile;
    // Sizes and styles of the font opened beside the rest of the start (the first window's),
    // once SDL's video runs.
    std::vector<SFontDesc> fontSizes;
    // Menus pop up on screen (the kit's menu loops are answered by a click);
    // off: they are left to the application's menu hooks (tests).
    bool presentMenus = true;
};

class SSdlBackend : public ILoopEventSource {
public:
    explicit SSdlBackend(const SSdlOptions& options = SSdlOptions());
    ~SSdlBackend() override;
    SSdlBackend(const SSdlBackend&) = delete;
    SSdlBackend& operator=(const SSdlBackend&) = delete;

    // False when SDL's video could not start (see GetError).
    bool IsOk() const { return m_ok; }
    std::string GetError() const;
    // The video driver in use ("x11", "offscreen" ...), "" when none.
    std::string GetVideoDriver() const;
    // True for a driver that shows windows to a person.
    bool HasDisplay() const;

    IRenderFactory* GetRenderFactory() { return &m_factory; }
    SRasterRenderFactory& GetRasterFactory() { return m_factory; }

    // Serves the application's loops (as its event source) and menus; with a
    // display, also its clipboard and screen work area.
    void Attach(SApplication& app);
    // Leaves the application and closes every native window.
    void Detach();

    // --- ILoopEventSource ---
    bool Poll() override;
    bool Wait(std::optional<TimePoint> deadline) override;
    void Wake() override;

    // Brings every native window up to date with its host and paints.
    void Sync();

    // --- windows ---
    SDL_Window* GetSdlWindow(HWND hwnd) const;
    uint32_t GetSdlWindowId(HWND hwnd) const;
    // The host's window as it shows (painted first; over a white background
    // where the window is transparent); null without such a host.
    SAutoRefPtr<SBitmap> Snapshot(HWND hwnd);
    // Snapshot, but a translucent window keeps its alpha (its shadow and
    // rounded corners); null without such a host.
    SAutoRefPtr<SBitmap> SnapshotWithAlpha(HWND hwnd);
    // SnapshotWithAlpha written as a PNG file (with transparency).
    bool SaveScreenshot(HWND hwnd, const std::string& path);
    // The menu pop-up being shown (0: none).
    HWND GetOpenMenu() const;
    // On X11 the tray icons are windows docked by the desktop's tray manager
    // (the application's tray says whether one runs): the icon's window, and
    // whether it was offered to a tray manager. On another display (Wayland, a
    // console) the application's tray reports none; without a display (the
    // offscreen driver) icons are only recorded, for tests.
    SDL_Window* GetTrayIconWindow(HWND hwnd, UINT id) const;
    bool IsTrayIconDocked(HWND hwnd, UINT id) const;

    struct WindowStats {
        int paints = 0;                 // paintings that changed pixels
        int presents = 0;               // updates of the native window
        int animationFrames = 0;        // frames of host animations played
        std::vector<CRect> lastDamage;  // rectangles of the last painting
        // Translucent hosts: whether the display shows per-pixel alpha (an
        // ARGB visual under a compositing manager), else the part kept of the
        // window (the margin cut away, a 1 px border drawn round it).
        bool composited = false;
        CRect shape;
        bool shapeApplied = false;  // the window system cut the window
    };
    WindowStats GetStats(HWND hwnd) const;

    // The caret rectangle last handed to the input method (SDL_SetTextInputRect, in the
    // coordinates of the active window `*hwnd`); empty before any.
    CRect GetTextInputRect(HWND* hwnd = nullptr) const;

private:
    void Translate(const SDL_Event& e);
    raster::SNativeWindow* FindByWindowId(uint32_t id) const;
    raster::SNativeWindow* Find(HWND hwnd) const;
    SHostWnd* HostOf(HWND hwnd) const;
    // Whether the display's keyboard focus, which left the menu, is back on it or on a window
    // of the program shown without activation (which hands it back).
    bool FocusStaysWithMenu(const raster::SNativeWindow& menu) const;
    void Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    bool CanWaitInSdl() const;
    // The input method's composition for the window of the event.
    void OnTextEditing(uint32_t windowId, const char* utf8, int start);
    // Tells the input method where the active window's caret is, when it moved.
    void SyncTextInputRect();
    // Frees the pixels of those images that no window on the screen holds drawn.
    void ReleaseUnusedImages(const std::vector<SAutoRefPtr<IBitmap>>& candidates);

    bool m_ok = false;
    bool m_videoStarted = false;
    bool m_presentMenus = true;
    std::string m_error;
    std::string m_driver;
    SRasterRenderFactory m_factory;
    SApplication* m_app = nullptr;
    // On a display: its clipboard and work area, handed to the platform while attached, and
    // the application's clipboard that goes through the platform.
    std::shared_ptr<raster::SSdlDesktop> m_desktop;
    std::unique_ptr<SPlatClipboard> m_clipboard;
    std::unique_ptr<raster::SMenuPresenter> m_menus;
    std::unique_ptr<raster::SX11Tray> m_tray;
    // A display whose tray is not X11's: Windows' notification area, or none.
    std::unique_ptr<ITrayPresenter> m_systemTray;
    HWND m_menuFocused = 0;  // the open menu had the keyboard focus
    std::map<HWND, std::unique_ptr<raster::SNativeWindow>> m_windows;
    // Animations already played of hosts whose window was destroyed.
    std::map<const SHostWnd*, size_t> m_animationsSeen;
    HWND m_lastActive = 0;
    HWND m_textInputHwnd = 0;
    CRect m_textInputRect;
    uint32_t m_wakeEvent = 0;
    std::atomic<bool> m_wakePending{false};
    std::vector<SDL_Event> m_pending;  // taken by Wait, handled by the next Poll
    int m_handled = 0;                 // work done by the current Poll
};

}  // namespace SOUI
