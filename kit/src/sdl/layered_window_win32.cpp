// Layered windows through user32 and a DIB section of the picture.
#include <windows.h>
// after windows.h
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#include "platform/dll_search.h"
#include "sdl/layered_window.h"

namespace SOUI {
namespace raster {

namespace {

HWND WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return nullptr;
    return info.info.win.window;
}

}  // namespace

bool DesktopComposites() {
    // Through dwmapi when the system has it (looked up, so the program starts without it), the
    // system folder's own, never a copy beside the program.
    HMODULE dwm = static_cast<HMODULE>(plat::LoadSystemDll(L"dwmapi.dll"));
    if (!dwm)
        return false;
    using IsEnabled = HRESULT(WINAPI*)(BOOL*);
    const auto isEnabled = reinterpret_cast<IsEnabled>(
        reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    BOOL enabled = FALSE;
    const bool composites = isEnabled && SUCCEEDED(isEnabled(&enabled)) && enabled;
    ::FreeLibrary(dwm);
    return composites;
}

bool SetWindowRegion(SDL_Window* window, int left, int top, int right, int bottom) {
    HWND hwnd = WindowOf(window);
    if (!hwnd)
        return false;
    HRGN region = ::CreateRectRgn(left, top, right, bottom);
    if (!region)
        return false;
    if (!::SetWindowRgn(hwnd, region, TRUE)) {
        ::DeleteObject(region);
        return false;
    }
    return true;  // the window owns the region now
}

bool MakeLayered(SDL_Window* window) {
    HWND hwnd = WindowOf(window);
    if (!hwnd)
        return false;
    const LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    return (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

bool UpdateLayered(SDL_Window* window, const uint32_t* pixels, int w, int h, uint8_t opacity) {
    HWND hwnd = WindowOf(window);
    if (!hwnd || !pixels || w <= 0 || h <= 0)
        return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool done = false;
    if (memory && dib && bits) {
        // 32-bit DIB pixels are BGRA in memory: the same bytes as 0xAARRGGBB words.
        std::memcpy(bits, pixels, static_cast<size_t>(w) * h * sizeof(uint32_t));
        HGDIOBJ old = ::SelectObject(memory, dib);
        RECT rc{};
        ::GetWindowRect(hwnd, &rc);
        POINT at{rc.left, rc.top};
        POINT origin{0, 0};
        SIZE size{w, h};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
        done = ::UpdateLayeredWindow(hwnd, screen, &at, &size, memory, &origin, 0, &blend,
                                     ULW_ALPHA) != FALSE;
        ::SelectObject(memory, old);
    }
    if (dib)
        ::DeleteObject(dib);
    if (memory)
        ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return done;
}

}  // namespace raster
}  // namespace SOUI
