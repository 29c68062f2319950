/*
 * Shows the kit's tray icons on an X11 desktop. Each icon gets a hidden 22×22 borderless SDL
 * window, which is offered to the tray manager through XEmbed info and a dock request. ShowIcon
 * and RemoveIcon only record keys; ShowPending later creates or reuses the windows, sets the tip
 * as the title and paints the bitmap over white. OnEvent maps SDL events back to icons by window
 * id.
 */
#include "sdl/x11_tray.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "kit/shost_wnd.h"
#include "kit/sshell_notify_icon.h"
#include "platform/text.h"
#include "sdl/pixel_ops.h"

namespace SOUI {
namespace raster {

namespace {

constexpr int kIconSize = 22;
constexpr long kSystemTrayRequestDock = 0;
constexpr unsigned long kXembedMapped = 1;

bool X11Of(SDL_Window* window, Display** dpy, ::Window* xwin) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *dpy = info.info.x11.display;
    *xwin = info.info.x11.window;
    return true;
}

::Window TrayOwner(Display* dpy) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, name.c_str(), False));
}

}  // namespace

SX11Tray::SX11Tray(SApplication& app) : m_app(app) {}

SX11Tray::~SX11Tray() {
    for (auto& kv : m_icons)
        SDL_DestroyWindow(kv.second.window);
}

// Opens and closes a display connection of its own, so it works before or without any SDL window.
bool SX11Tray::IsAvailable() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const bool running = TrayOwner(dpy) != None;
    XCloseDisplay(dpy);
    return running;
}

bool SX11Tray::Dock(SDL_Window* window) {
    Display* dpy = nullptr;
    ::Window xwin = 0;
    if (!X11Of(window, &dpy, &xwin))
        return false;
    // The property is set before the owner is looked up, so it is already in place for embedding.
    // Without an owner the property is still flushed, but Dock reports false.
    const unsigned long info[2] = {0, kXembedMapped};  // XEmbed version 0, mapped
    const Atom xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
    XChangeProperty(dpy, xwin, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    const ::Window owner = TrayOwner(dpy);
    if (owner == None) {
        XFlush(dpy);
        return false;
    }
    // A system tray opcode message: data[0] holds the time, data[1] the dock request and data[2]
    // the window to embed. It is sent to the owner with no event mask.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kSystemTrayRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(xwin);
    XSendEvent(dpy, owner, False, NoEventMask, &ev);
    XFlush(dpy);
    return true;
}

void SX11Tray::ShowIcon(HWND hwnd, UINT id) {
    m_pending.insert(Key(hwnd, id));
}

void SX11Tray::ShowPending() {
    // The set is moved out before the loop, so the loop does not walk the set that ShowIcon and
    // RemoveIcon change. A key whose icon the tray host no longer has is dropped.
    const std::set<Key> pending = std::move(m_pending);
    m_pending.clear();
    for (const Key& key : pending)
        if (m_app.GetTray().HasIcon(key.first, key.second))
            Show(key);
}

void SX11Tray::Show(const Key& key) {
    auto it = m_icons.find(key);
    // A window is made once per key; later changes only retitle and repaint it. When creation
    // fails nothing is stored, so the next ShowIcon for that key tries again.
    if (it == m_icons.end()) {
        Icon icon;
        icon.window = SDL_CreateWindow("", 0, 0, kIconSize, kIconSize,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                           SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY);
        if (!icon.window)
            return;
        icon.docked = Dock(icon.window);
        it = m_icons.emplace(key, icon).first;
    }
    // The tip is the window's title (tray managers show it on hover).
    for (const STrayHost::Icon& rec : m_app.GetTray().GetIcons())
        if (rec.hwnd == key.first && rec.id == key.second)
            SDL_SetWindowTitle(it->second.window, plat::WideToUtf8(rec.tip.str()).c_str());
    Paint(key, it->second);
}

void SX11Tray::RemoveIcon(HWND hwnd, UINT id) {
    m_pending.erase(Key(hwnd, id));
    const auto it = m_icons.find(Key(hwnd, id));
    if (it == m_icons.end())
        return;
    SDL_DestroyWindow(it->second.window);
    m_icons.erase(it);
}

void SX11Tray::Paint(const Key& key, Icon& icon) {
    SDL_Surface* surface = SDL_GetWindowSurface(icon.window);
    if (!surface)
        return;
    // White goes down first, so an icon without a bitmap, or on a surface not in RGB888, still
    // shows as a plain white square.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
    SAutoRefPtr<IBitmap> bmp;
    if (SHostWnd* host = m_app.GetHost(key.first))
        if (auto* tray =
                sobj_cast<SShellNotifyIcon>(host->FindChildByID(static_cast<int>(key.second))))
            if (!tray->GetIconKey().IsEmpty())
                bmp = m_app.LoadImage(tray->GetIconKey());
    if (bmp && bmp->Width() > 0 && bmp->Height() > 0 &&
        surface->format->format == SDL_PIXELFORMAT_RGB888) {
        // Scaled to the window (nearest), over white.
        const uint32_t* px = bmp->GetPixelBits();
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                    static_cast<size_t>(y) * surface->pitch);
            for (int x = 0; x < surface->w; ++x) {
                // Nearest-neighbour sampling: with a 32-pixel bitmap on a 22-pixel surface, x = 21
                // reads column 21*32/22 = 30.
                const int sx = x * bmp->Width() / surface->w;
                const int sy = y * bmp->Height() / surface->h;
                row[x] = OverOpaque(px[static_cast<size_t>(sy) * bmp->Width() + sx], 0xFFFFFFFFu);
            }
        }
    }
    SDL_UpdateWindowSurface(icon.window);
}

const SX11Tray::Key* SX11Tray::FindByWindowId(uint32_t windowId) const {
    for (const auto& kv : m_icons)
        if (SDL_GetWindowID(kv.second.window) == windowId)
            return &kv.first;
    return nullptr;
}

// Returns true for every event of an icon window, including ones it ignores, such as middle
// presses or motion, so those events go no further.
bool SX11Tray::OnEvent(const SDL_Event& e) {
    uint32_t windowId = 0;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)
        windowId = e.button.windowID;
    else if (e.type == SDL_WINDOWEVENT)
        windowId = e.window.windowID;
    else if (e.type == SDL_MOUSEMOTION)
        windowId = e.motion.windowID;
    else
        return false;
    const Key* key = FindByWindowId(windowId);
    if (!key)
        return false;
    // The key is copied out because Click sends a message to the owner window, and handling that
    // message may remove icons and free the entry the pointer refers to.
    const Key k = *key;
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                      e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
        Paint(k, m_icons[k]);
    else if (e.type == SDL_MOUSEBUTTONDOWN &&
             (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT))
        m_app.GetTray().Click(k.first, k.second, e.button.button == SDL_BUTTON_RIGHT);
    return true;
}

SDL_Window* SX11Tray::IconWindow(HWND hwnd, UINT id) const {
    const auto it = m_icons.find(Key(hwnd, id));
    return it == m_icons.end() ? nullptr : it->second.window;
}

// True when a tray manager owned the selection at docking time; the embedding itself is not
// confirmed.
bool SX11Tray::IsDocked(HWND hwnd, UINT id) const {
    const auto it = m_icons.find(Key(hwnd, id));
    return it != m_icons.end() && it->second.docked;
}

}  // namespace raster
}  // namespace SOUI
