#include <SDL.h>

#include <algorithm>
#include <climits>
#include <set>

#include "kit/sdl/ssdl_backend.h"
#include "kit/sdl/ssdl_image.h"
#include "kit/smessage_box.h"
#include "platform/display_desktop.h"
#include "platform/text.h"
#include "render/lazy_bitmap.h"
#include "sdl/input_map.h"
#include "sdl/memory_pages.h"
#include "sdl/menu_presenter.h"
#include "sdl/native_window.h"
#include "sdl/no_tray.h"
#include "sdl/sdl_desktop.h"
#include "sdl/standalone_message_box.h"
#include "sdl/system_tray.h"
#include "sdl/x11_errors.h"
#include "sdl/x11_focus.h"
#include "sdl/x11_stacking.h"
#include "sdl/x11_tray.h"

namespace SOUI {

using raster::SNativeWindow;

namespace {

constexpr WPARAM kMkLButton = 0x0001;
constexpr WPARAM kMkRButton = 0x0002;

WPARAM MouseKeys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= kMkLButton;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= kMkRButton;
    return keys;
}

// Starts SDL's video with the named driver ("" = SDL's choice).
bool StartVideo(const std::string& driver) {
    if (!driver.empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!driver.empty())
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return ok;
}

// Message boxes shown before any application exists open a window of their own.
[[maybe_unused]] const bool g_standaloneBoxes =
    (SStandaloneMessageBoxes::SetPresenter(&raster::ShowStandaloneMessageBox), true);

}  // namespace

SSdlBackend::SSdlBackend(const SSdlOptions& options)
    : m_presentMenus(options.presentMenus), m_factory(options.fontFile) {
    // The program keeps its own signal handling, closes windows itself and
    // takes the first click on an inactive window as a click.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The release goes to the window that took the press (the system's own grab). SDL's
    // capture would grab for the window it last saw the mouse in, which is another one when
    // a window was raised under the pointer just before: the release then went there and the
    // click was lost.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Window surfaces stay plain memory (XShm on X11), not textures of a GL
    // renderer: the raster target paints on the processor anyway.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The edits show the input method's composition; its candidate list is the system's own
    // window, placed at the caret. Long compositions come whole.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
#if SDL_VERSION_ATLEAST(2, 0, 22)
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
#endif
    raster::X11TolerateVanishedWindows();
    m_videoStarted = StartVideo(options.videoDriver);
    if (!m_videoStarted && options.videoDriver.empty() && options.offscreenFallback)
        m_videoStarted = StartVideo("offscreen");
    if (!m_videoStarted) {
        m_error = SDL_GetError();
        return;
    }
    if (const char* name = SDL_GetCurrentVideoDriver())
        m_driver = name;
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1))
        m_wakeEvent = type;
    // The font opens while the application sets itself up (SDL's video start-up stays the
    // process's only thread: see app_entry.cpp).
    m_factory.OpenFontInBackground(options.fontSizes);
    m_ok = true;
}

std::string SSdlBackend::GetError() const {
    if (m_ok && !m_factory.HasFont())
        return "font not found: " + std::string(SRasterRenderFactory::DefaultFontFile());
    return m_error;
}

SSdlBackend::~SSdlBackend() {
    Detach();
    m_windows.clear();
    if (m_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }
}

std::string SSdlBackend::GetVideoDriver() const {
    return m_driver;
}

bool SSdlBackend::HasDisplay() const {
    return !m_driver.empty() && m_driver != "offscreen" && m_driver != "dummy";
}

void SSdlBackend::Attach(SApplication& app) {
    if (m_app == &app || !m_ok)
        return;
    Detach();
    m_app = &app;
    app.GetMsgLoop().SetEventSource(this);
    if (m_presentMenus)
        m_menus = std::make_unique<raster::SMenuPresenter>(app);
    if (m_driver == "x11") {
        m_tray = std::make_unique<raster::SX11Tray>(app);
        app.GetTray().SetPresenter(m_tray.get());
    } else if (HasDisplay()) {
        m_systemTray = raster::MakeSystemTray(app, m_driver);
        app.GetTray().SetPresenter(m_systemTray.get());
    }
    if (HasDisplay()) {
        // The platform's clipboard and work area become the display's.
        m_desktop = std::make_shared<raster::SSdlDesktop>();
        plat::SetDisplayDesktop(m_desktop);
        m_clipboard = std::make_unique<SPlatClipboard>();
        app.SetClipboard(m_clipboard.get());
    }
}

void SSdlBackend::Detach() {
    if (!m_app)
        return;
    // The application may be gone already (then its loop holds no reference).
    if (SApplication::getSingletonPtr() == m_app) {
        if (m_app->GetMsgLoop().GetEventSource() == this)
            m_app->GetMsgLoop().SetEventSource(nullptr);
        if (m_clipboard && &m_app->GetClipboard() == m_clipboard.get())
            m_app->SetClipboard(nullptr);
        if (m_tray || m_systemTray)
            m_app->GetTray().SetPresenter(nullptr);
    }
    m_menus.reset();
    m_tray.reset();
    m_systemTray.reset();
    m_windows.clear();
    m_animationsSeen.clear();
    m_clipboard.reset();
    if (m_desktop) {
        plat::SetDisplayDesktop(nullptr);
        m_desktop.reset();
    }
#if SDL_VERSION_ATLEAST(2, 0, 22)
    for (SDL_Event& e : m_pending)
        if (e.type == SDL_TEXTEDITING_EXT)
            SDL_free(e.editExt.text);
#endif
    m_pending.clear();
    m_app = nullptr;
    m_lastActive = 0;
    m_textInputHwnd = 0;
    m_textInputRect = CRect();
}

SHostWnd* SSdlBackend::HostOf(HWND hwnd) const {
    return m_app && hwnd ? m_app->GetHost(hwnd) : nullptr;
}

SNativeWindow* SSdlBackend::Find(HWND hwnd) const {
    const auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

SNativeWindow* SSdlBackend::FindByWindowId(uint32_t id) const {
    for (const auto& [hwnd, window] : m_windows)
        if (window->Id() == id)
            return window.get();
    return nullptr;
}

bool SSdlBackend::FocusStaysWithMenu(const SNativeWindow& menu) const {
    // Where the focus is now, not where the events said it went: the window that took it may
    // have handed it back already.
    for (const auto& [hwnd, window] : m_windows)
        if ((window.get() == &menu || window->RefusesFocus()) &&
            raster::X11HasInputFocus(window->Window()))
            return true;
    return false;
}

void SSdlBackend::Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (SHostWnd* host = HostOf(hwnd))
        if (host->PostMessage(msg, wp, lp))
            ++m_handled;
}

// --- the loop ---

bool SSdlBackend::Poll() {
    if (!m_app)
        return false;
    // A handler run from here may run a nested loop, which polls again.
    const int outer = m_handled;
    m_handled = 0;
    std::vector<SDL_Event> events;
    events.swap(m_pending);
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        events.push_back(e);
    // Long compositions carry text SDL allocated for the event.
    struct FreeEditingText {
        std::vector<SDL_Event>& events;
        ~FreeEditingText() {
#if SDL_VERSION_ATLEAST(2, 0, 22)
            for (SDL_Event& e : events)
                if (e.type == SDL_TEXTEDITING_EXT) {
                    SDL_free(e.editExt.text);
                    e.editExt.text = nullptr;
                }
#endif
        }
    } freeText{events};
    for (size_t i = 0; i < events.size(); ++i) {
        // Of a run of moves over one window, the last is enough.
        if (events[i].type == SDL_MOUSEMOTION && i + 1 < events.size() &&
            events[i + 1].type == SDL_MOUSEMOTION &&
            events[i + 1].motion.windowID == events[i].motion.windowID)
            continue;
        Translate(events[i]);
        if (!m_app)
            return false;
    }
    Sync();
    const bool did = m_handled > 0;
    m_handled += outer;
    return did;
}

bool SSdlBackend::CanWaitInSdl() const {
    // SDL waits without polling only on a display and with a window to wake.
    return HasDisplay() && !m_windows.empty();
}

bool SSdlBackend::Wait(std::optional<TimePoint> deadline) {
    if (!m_app || !CanWaitInSdl())
        return false;
    SDL_Event e;
    int got = 0;
    if (!deadline) {
        got = SDL_WaitEvent(&e);
    } else {
        const auto left = *deadline - std::chrono::steady_clock::now();
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        got = SDL_WaitEventTimeout(&e, static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX)));
    }
    if (got)
        m_pending.push_back(e);
    return true;
}

void SSdlBackend::Wake() {
    if (m_wakeEvent == 0 || m_wakePending.exchange(true))
        return;
    SDL_Event e;
    SDL_zero(e);
    e.type = m_wakeEvent;
    if (SDL_PushEvent(&e) != 1)
        m_wakePending = false;
}

// --- windows ---

void SSdlBackend::Sync() {
    if (!m_app)
        return;
    std::set<HWND> live;
    std::set<const SHostWnd*> registered;
    std::vector<SHostWnd*> hosts;
    for (SHostWnd* host : m_app->GetHosts()) {
        registered.insert(host);
        if (host->IsWindow()) {
            live.insert(host->GetHostHwnd());
            hosts.push_back(host);
        }
    }
    // A host whose window is destroyed may be created again: its animations
    // played so far are kept, so that they are not played again.
    std::vector<SAutoRefPtr<IBitmap>> released;
    bool freed = false;
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        if (registered.count(it->second->HostKey()))
            m_animationsSeen[it->second->HostKey()] = it->second->AnimationsSeen();
        const std::vector<SAutoRefPtr<IBitmap>> drawn = it->second->DrawnImages();
        released.insert(released.end(), drawn.begin(), drawn.end());
        freed = true;
        it = m_windows.erase(it);
    }
    for (auto it = m_animationsSeen.begin(); it != m_animationsSeen.end();)
        it = registered.count(it->first) ? std::next(it) : m_animationsSeen.erase(it);
    const HWND active = m_app->GetActiveWindow();
    std::set<HWND> onTop;  // raised or shown in this pass
    for (SHostWnd* host : hosts) {
        const HWND hwnd = host->GetHostHwnd();
        SNativeWindow* window = Find(hwnd);
        if (!window && !host->IsWindowVisible()) {
            // Nothing to show yet: its native window is made when it first shows. What it
            // played meanwhile ended hidden.
            m_animationsSeen[host] = host->GetAnimations().size();
            continue;
        }
        if (!window) {
            auto created = std::make_unique<SNativeWindow>(hwnd, m_factory);
            std::string error;
            const auto seen = m_animationsSeen.find(host);
            if (!created->Create(*host, seen == m_animationsSeen.end() ? 0 : seen->second,
                                 &error)) {
                m_app->GetLog().Warn(L"native window: %s", plat::Utf8ToWide(error).c_str());
                continue;
            }
            window = created.get();
            m_windows[hwnd] = std::move(created);
            // Owned windows stay above their owner (transient for it on X11).
            if (const SNativeWindow* owner = Find(host->GetOwner()))
                SDL_SetWindowModalFor(window->Window(), owner->Window());
        }
        if (window->Sync(*host, hwnd == active && active != m_lastActive))
            onTop.insert(hwnd);
        if (window->TakeJustShown()) {
            window->SetRefuseFocus(hwnd != active);
            // A window is on the screen: the kit's own work yields to the UI thread from now.
            m_app->RunBackgroundBelowNormal();
        }
    }
    // The shown windows of an owner that came to the front go back above it.
    for (SHostWnd* host : hosts) {
        const HWND hwnd = host->GetHostHwnd();
        if (!onTop.count(host->GetOwner()) || onTop.count(hwnd) || !host->IsWindowVisible() ||
            host->IsIconic())
            continue;
        if (const SNativeWindow* owned = Find(hwnd))
            raster::X11RaiseWithoutFocus(owned->Window());
    }
    m_lastActive = active;
    // Tray icons after the windows' frames.
    if (m_tray)
        m_tray->ShowPending();
    for (const auto& [hwnd, window] : m_windows)
        freed = window->TakeReleased(&released) || freed;
    if (freed)
        ReleaseUnusedImages(released);
    SyncTextInputRect();
}

void SSdlBackend::ReleaseUnusedImages(const std::vector<SAutoRefPtr<IBitmap>>& candidates) {
    // The pixels of images that windows gone from the screen drew, and no window on it holds
    // drawn, are decoded again when they are next drawn.
    for (const SAutoRefPtr<IBitmap>& image : candidates) {
        auto* lazy = dynamic_cast<SLazyPngBitmap*>(image.get());
        if (!lazy || !lazy->IsDecoded() ||
            std::any_of(m_windows.begin(), m_windows.end(),
                        [&](const auto& window) { return window.second->Draws(lazy); }))
            continue;
        lazy->ReleasePixels();
    }
    raster::ReturnFreeHeap();
}

void SSdlBackend::SyncTextInputRect() {
    const HWND active = m_app->GetActiveWindow();
    const SHostWnd* host = HostOf(active);
    if (!host || !Find(active))
        return;
    const CRect rc = host->GetImeCaretRect();
    if (rc.IsRectEmpty() || (rc == m_textInputRect && active == m_textInputHwnd))
        return;
    m_textInputRect = rc;
    m_textInputHwnd = active;
    SDL_Rect r{rc.left, rc.top, rc.Width(), rc.Height()};
    SDL_SetTextInputRect(&r);
}

CRect SSdlBackend::GetTextInputRect(HWND* hwnd) const {
    if (hwnd)
        *hwnd = m_textInputHwnd;
    return m_textInputRect;
}

void SSdlBackend::OnTextEditing(uint32_t windowId, const char* utf8, int start) {
    const SNativeWindow* window = FindByWindowId(windowId);
    SHostWnd* host = HostOf(window ? window->Hwnd() : m_app->GetActiveWindow());
    if (!host)
        return;
    const std::wstring text = plat::Utf8ToWide(utf8 ? utf8 : "");
    // SDL counts the cursor in characters; the kit in code units.
    int cursor = 0;
    for (int chars = 0; cursor < static_cast<int>(text.size()) && chars < start; ++chars)
        cursor += (text[cursor] >= 0xD800 && text[cursor] <= 0xDBFF) ? 2 : 1;
    host->PostImeComposition(SStringW(text), std::min(cursor, static_cast<int>(text.size())));
    ++m_handled;
}

SDL_Window* SSdlBackend::GetSdlWindow(HWND hwnd) const {
    const SNativeWindow* w = Find(hwnd);
    return w ? w->Window() : nullptr;
}

uint32_t SSdlBackend::GetSdlWindowId(HWND hwnd) const {
    const SNativeWindow* w = Find(hwnd);
    return w ? w->Id() : 0;
}

SAutoRefPtr<SBitmap> SSdlBackend::Snapshot(HWND hwnd) {
    Sync();
    SHostWnd* host = HostOf(hwnd);
    SNativeWindow* window = Find(hwnd);
    if (!host || !window)
        return SAutoRefPtr<SBitmap>();
    return window->Snapshot(*host, false);
}

SAutoRefPtr<SBitmap> SSdlBackend::SnapshotWithAlpha(HWND hwnd) {
    Sync();
    SHostWnd* host = HostOf(hwnd);
    SNativeWindow* window = Find(hwnd);
    if (!host || !window)
        return SAutoRefPtr<SBitmap>();
    return window->Snapshot(*host, true);
}

bool SSdlBackend::SaveScreenshot(HWND hwnd, const std::string& path) {
    const SAutoRefPtr<SBitmap> shot = SnapshotWithAlpha(hwnd);
    return shot && SavePng(*shot, path);
}

HWND SSdlBackend::GetOpenMenu() const {
    return m_menus ? m_menus->OpenMenu() : 0;
}

SDL_Window* SSdlBackend::GetTrayIconWindow(HWND hwnd, UINT id) const {
    return m_tray ? m_tray->IconWindow(hwnd, id) : nullptr;
}

bool SSdlBackend::IsTrayIconDocked(HWND hwnd, UINT id) const {
    return m_tray && m_tray->IsDocked(hwnd, id);
}

SSdlBackend::WindowStats SSdlBackend::GetStats(HWND hwnd) const {
    const SNativeWindow* w = Find(hwnd);
    return w ? w->Stats() : WindowStats();
}

// --- input ---

void SSdlBackend::Translate(const SDL_Event& e) {
    if (m_wakeEvent != 0 && e.type == m_wakeEvent) {
        // The queue has news: the loop looks at it again before waiting.
        m_wakePending = false;
        ++m_handled;
        return;
    }
    if ((m_tray && m_tray->OnEvent(e)) ||
        (m_systemTray && raster::OnSystemTrayEvent(m_systemTray.get(), e))) {
        ++m_handled;
        return;
    }
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            SNativeWindow* window = FindByWindowId(e.window.windowID);
            if (!window)
                return;
            const HWND hwnd = window->Hwnd();
            SHostWnd* host = HostOf(hwnd);
            if (!host)
                return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MOVED:
                    if (window->OnSystemMoved(*host, e.window.data1, e.window.data2))
                        ++m_handled;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window->OnExposed();
                    break;
                case SDL_WINDOWEVENT_LEAVE:
                    Post(hwnd, WM_MOUSELEAVE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (window->TakeRefuseFocus()) {
                        // Shown without activation (SW_SHOWNA): the focus
                        // goes back to the active window.
                        if (const SNativeWindow* a = Find(m_app->GetActiveWindow()))
                            SDL_SetWindowInputFocus(a->Window());
                        break;
                    }
                    if (host->IsHostEnabled() && host->IsWindowVisible()) {
                        m_app->SetActiveWindow(hwnd);
                        m_lastActive = hwnd;
                    }
                    if (hwnd == GetOpenMenu())
                        m_menuFocused = hwnd;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // A menu that had the focus closes when it goes elsewhere: not when a
                    // window of the program shown without activation took it (a window
                    // mapped without a window manager gets it), since that one hands it back.
                    if (hwnd == GetOpenMenu() && hwnd == m_menuFocused &&
                        !FocusStaysWithMenu(*window))
                        m_menus->Dismiss();
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    Post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (window->OnSystemMinimized() && host->IsWindowVisible())
                        Post(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    if (window->OnSystemRestored())
                        Post(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    // Shown by the window system while the kit keeps it hidden (another
                    // process's ShowWindow on Windows): the kit shows it too, in front.
                    if (window->OnSystemShown() && !host->IsWindowVisible()) {
                        host->ShowWindow(SW_SHOWNORMAL);
                        host->BringToFront();
                        ++m_handled;
                    }
                    break;
                default:
                    break;
            }
            return;
        }
        case SDL_MOUSEMOTION: {
            SNativeWindow* window = FindByWindowId(e.motion.windowID);
            if (!window)
                return;
            int x = e.motion.x;
            int y = e.motion.y;
            if (m_driver == "x11") {
                // Where the pointer is now, against where the window is now:
                // an event made before a move of the window (a caption drag)
                // would otherwise count from the old place.
                int gx = 0, gy = 0, wx = 0, wy = 0;
                SDL_GetGlobalMouseState(&gx, &gy);
                SDL_GetWindowPosition(window->Window(), &wx, &wy);
                x = gx - wx;
                y = gy - wy;
            }
            Post(window->Hwnd(), WM_MOUSEMOVE, MouseKeys(e.motion.state), MAKELPARAM(x, y));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            SNativeWindow* window = FindByWindowId(e.button.windowID);
            if (!window || e.button.which == SDL_TOUCH_MOUSEID)
                return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const HWND menu = GetOpenMenu();
            if (down && menu && window->Hwnd() != menu) {
                m_menus->Dismiss();  // a press elsewhere closes the menu, and only that
                ++m_handled;
                return;
            }
            // A press activates its window (also without a window manager).
            SHostWnd* host = HostOf(window->Hwnd());
            if (down && host && host->IsHostEnabled() && host->IsWindowVisible() &&
                m_app->GetActiveWindow() != window->Hwnd()) {
                m_app->SetActiveWindow(window->Hwnd());
                window->SetRefuseFocus(false);
                SDL_SetWindowInputFocus(window->Window());
            }
            UINT msg = 0;
            if (e.button.button == SDL_BUTTON_LEFT)
                // The second press of a double click (and of each pair after it).
                msg = !down ? WM_LBUTTONUP
                            : (e.button.clicks >= 2 && e.button.clicks % 2 == 0 ? WM_LBUTTONDBLCLK
                                                                                : WM_LBUTTONDOWN);
            else if (e.button.button == SDL_BUTTON_RIGHT)
                msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (msg)
                Post(window->Hwnd(), msg, MouseKeys(SDL_GetMouseState(nullptr, nullptr)),
                     MAKELPARAM(e.button.x, e.button.y));
            return;
        }
        case SDL_MOUSEWHEEL: {
            SNativeWindow* window = FindByWindowId(e.wheel.windowID);
            if (!window || e.wheel.y == 0)
                return;
            const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            int x = 0, y = 0, wx = 0, wy = 0;
            const Uint32 buttons = SDL_GetMouseState(&x, &y);
#if SDL_VERSION_ATLEAST(2, 26, 0)
            // The event's own point (in the window), as it was when the wheel turned.
            x = e.wheel.mouseX;
            y = e.wheel.mouseY;
#endif
            SDL_GetWindowPosition(window->Window(), &wx, &wy);
            // Win32 gives the wheel's point in screen coordinates.
            Post(window->Hwnd(), WM_MOUSEWHEEL,
                 MAKEWPARAM(static_cast<WORD>(MouseKeys(buttons)),
                            static_cast<WORD>(static_cast<int16_t>(steps * WHEEL_DELTA))),
                 MAKELPARAM(wx + x, wy + y));
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SNativeWindow* window = FindByWindowId(e.key.windowID);
            const HWND hwnd = window ? window->Hwnd() : m_app->GetActiveWindow();
            const UINT vk = raster::VirtualKeyOf(e.key.keysym.sym);
            if (vk == VK_ESCAPE && e.type == SDL_KEYDOWN && GetOpenMenu()) {
                m_menus->Dismiss();
                ++m_handled;
                return;
            }
            if (vk)
                Post(hwnd, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk,
                     static_cast<LPARAM>(raster::ModifiersOf(e.key.keysym.mod)));
            return;
        }
        case SDL_TEXTEDITING:
            OnTextEditing(e.edit.windowID, e.edit.text, e.edit.start);
            return;
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
            OnTextEditing(e.editExt.windowID, e.editExt.text, e.editExt.start);
            return;
#endif
        case SDL_TEXTINPUT: {
            const SNativeWindow* window = FindByWindowId(e.text.windowID);
            const HWND hwnd = window ? window->Hwnd() : m_app->GetActiveWindow();
            for (wchar_t ch : plat::Utf8ToWide(e.text.text))
                Post(hwnd, WM_CHAR, static_cast<WPARAM>(ch), 0);
            return;
        }
        default:
            return;
    }
}

}  // namespace SOUI
