// The notification area through shell32 and a hidden window of the thread.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "sdl/notify_area.h"

namespace SOUI {
namespace raster {

namespace {

// The message the shell sends about the icons; Show sets it as each icon's callback, and the
// constructor lets it through the message filter.
constexpr UINT kCallback = WM_APP + 0x21;
constexpr wchar_t kClass[] = L"BrimlaNotifyArea";

// Returns an icon the caller owns, or null when there are no pixels or the size is not positive.
// The negative height makes the DIB top-down, so argb row 0 is the icon's top row.
HICON MakeIcon(const uint32_t* argb, int w, int h) {
    if (!argb || w <= 0 || h <= 0)
        return nullptr;
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof(bi);
    bi.bV5Width = w;
    bi.bV5Height = -h;
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_BITFIELDS;
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    HDC screen = ::GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    // CreateIconIndirect needs a mask bitmap even though the colour bitmap carries alpha.
    HBITMAP mask = ::CreateBitmap(w, h, 1, 1, nullptr);
    HICON icon = nullptr;
    if (color && bits && mask) {
        // A 32-bit DIB row has no padding, so argb must hold exactly w * h packed pixels.
        std::memcpy(bits, argb, static_cast<size_t>(w) * h * sizeof(uint32_t));
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmColor = color;
        info.hbmMask = mask;
        icon = ::CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not the icon was
    // made.
    if (color)
        ::DeleteObject(color);
    if (mask)
        ::DeleteObject(mask);
    return icon;
}

}  // namespace

// icons maps each shown id to the picture the map owns; null means the shared stock icon, which is
// never destroyed.
struct NotifyArea::Impl {
    Clicked clicked;
    Recreated recreated;
    HWND window = nullptr;
    UINT taskbarCreated = 0;
    bool explorerAllowed = false;
    std::map<unsigned, HICON> icons;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        // The pointer is stored only after CreateWindowExW returns, so messages sent during
        // creation see null and go to DefWindowProcW.
        auto* self = reinterpret_cast<Impl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Only button-up messages count, so each click is reported once; right is true for the
        // right button.
        if (self && msg == kCallback) {
            // wp: the icon; lp: the mouse message (the old notify version).
            if (lp == WM_LBUTTONUP || lp == WM_RBUTTONUP)
                self->clicked(static_cast<unsigned>(wp), lp == WM_RBUTTONUP);
            return 0;
        }
        // taskbarCreated is 0 when registration failed, and 0 must not match WM_NULL.
        if (self && self->taskbarCreated && msg == self->taskbarCreated) {
            // Explorer started again: its icons are gone.
            for (auto& kv : self->icons)
                if (kv.second)
                    ::DestroyIcon(kv.second);
            self->icons.clear();
            // The map is cleared first, so the callback's Show calls add the icons again with
            // NIM_ADD instead of NIM_MODIFY.
            self->recreated();
            return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }

    // The shell identifies an icon by this window and id together.
    NOTIFYICONDATAW Data(unsigned icon) const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window;
        data.uID = icon;
        return data;
    }
};

NotifyArea::NotifyArea(Clicked clicked, Recreated recreated) : m_impl(std::make_unique<Impl>()) {
    m_impl->clicked = std::move(clicked);
    m_impl->recreated = std::move(recreated);
    // The same string gives the same message id in every process, which is how Explorer's
    // broadcast is recognised.
    m_impl->taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Impl::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassW(&wc);  // fails harmlessly when registered already
    // A zero-size popup with no parent: top-level but never shown.
    m_impl->window = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, wc.hInstance, nullptr);
    // Without a window the object stays inert: Show returns false and IsAvailable false.
    if (!m_impl->window)
        return;
    ::SetWindowLongPtrW(m_impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_impl.get()));
    // Explorer runs at a lower integrity level than this program: without the window's leave,
    // the system drops its restart notice and its messages about the icons' clicks.
    const bool restart = m_impl->taskbarCreated != 0 &&
                         ::ChangeWindowMessageFilterEx(m_impl->window, m_impl->taskbarCreated,
                                                       MSGFLT_ALLOW, nullptr);
    const bool clicks =
        ::ChangeWindowMessageFilterEx(m_impl->window, kCallback, MSGFLT_ALLOW, nullptr);
    // If the message could not be registered, restart is false, and so is explorerAllowed.
    m_impl->explorerAllowed = restart && clicks;
}

// Each icon is removed from the shell before its picture is destroyed.
NotifyArea::~NotifyArea() {
    for (auto& kv : m_impl->icons) {
        NOTIFYICONDATAW data = m_impl->Data(kv.first);
        ::Shell_NotifyIconW(NIM_DELETE, &data);
        if (kv.second)
            ::DestroyIcon(kv.second);
    }
    if (m_impl->window)
        ::DestroyWindow(m_impl->window);
}

bool NotifyArea::IsAvailable() const {
    // True only with a window of our own and a running taskbar.
    return m_impl->window && ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

bool NotifyArea::ExplorerMessagesAllowed() const {
    return m_impl->explorerAllowed;
}

bool NotifyArea::Show(unsigned icon, const std::wstring& tip, const uint32_t* argb, int w, int h) {
    if (!m_impl->window)
        return false;
    NOTIFYICONDATAW data = m_impl->Data(icon);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallback;
    // Without pixels the stock application icon is used and null is stored, so it is never
    // destroyed.
    HICON picture = MakeIcon(argb, w, h);
    data.hIcon =
        picture ? picture : ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    // data starts zeroed, so copying at most the buffer size minus one keeps a terminator; longer
    // tips are cut.
    const size_t n = std::min(tip.size(), sizeof(data.szTip) / sizeof(data.szTip[0]) - 1);
    std::memcpy(data.szTip, tip.data(), n * sizeof(wchar_t));
    const auto it = m_impl->icons.find(icon);
    const bool known = it != m_impl->icons.end();
    const bool shown = ::Shell_NotifyIconW(known ? NIM_MODIFY : NIM_ADD, &data) != FALSE;
    // The previous picture is destroyed after the shell call, whether or not the change succeeded.
    if (known && it->second)
        ::DestroyIcon(it->second);
    // A known id keeps its entry even if the change failed. A new id whose add failed is not
    // recorded, and its picture is freed, so the next Show tries NIM_ADD again.
    if (shown || known)
        m_impl->icons[icon] = picture;
    else if (picture)
        ::DestroyIcon(picture);
    return shown;
}

void NotifyArea::Remove(unsigned icon) {
    // An unknown id is ignored.
    const auto it = m_impl->icons.find(icon);
    if (it == m_impl->icons.end())
        return;
    NOTIFYICONDATAW data = m_impl->Data(icon);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    if (it->second)
        ::DestroyIcon(it->second);
    m_impl->icons.erase(it);
}

}  // namespace raster
}  // namespace SOUI
