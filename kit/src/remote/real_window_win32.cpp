// The real windows of kit handles through user32.
#include <windows.h>

#include <string>

#include "remote/real_window.h"

namespace SOUI {
namespace detail {

namespace {

// The window property under which each real window stores its kit handle as a pointer-sized
// number.
constexpr wchar_t kHandleProperty[] = L"BrimlaKitHandle";

struct Search {
    uint32_t handle = 0;
    HWND found = nullptr;
};

// EnumWindows callback: returning FALSE stops the enumeration at the first window whose property
// equals the handle.
BOOL CALLBACK Visit(HWND hwnd, LPARAM lp) {
    auto* search = reinterpret_cast<Search*>(lp);
    if (reinterpret_cast<uintptr_t>(::GetPropW(hwnd, kHandleProperty)) == search->handle) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND RealWindowOf(uint32_t kitHandle) {
    // Handle 0 is never searched for, because a window without the property also reads back as 0
    // and would match.
    if (kitHandle == 0)
        return nullptr;
    Search search;
    search.handle = kitHandle;
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Maps the kit's z-order values onto SetWindowPos's special handles; any other value is looked up
// and may come back null.
HWND InsertAfter(uint32_t kit) {
    switch (kit) {
        case 0:
            return HWND_TOP;
        case 1:
            return HWND_BOTTOM;
        case 0xFFFFFFFFu:
            return HWND_TOPMOST;
        case 0xFFFFFFFEu:
            return HWND_NOTOPMOST;
        default:
            return RealWindowOf(kit);
    }
}

}  // namespace

void* ClaimRealSlot(uint32_t slot) {
    const std::wstring name = L"Local\\BrimlaKitSlot." + std::to_wstring(slot);
    HANDLE lock = ::CreateMutexW(nullptr, FALSE, name.c_str());
    // CreateMutexW also opens a mutex that already exists and reports ERROR_ALREADY_EXISTS; that
    // handle is closed so the slot stays with the other process.
    if (lock && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(lock);
        return nullptr;
    }
    return lock;
}

void ReleaseRealSlot(void* lock) {
    if (lock)
        ::CloseHandle(lock);
}

void TagRealWindow(void* window, uint32_t kitHandle) {
    if (window)
        ::SetPropW(static_cast<HWND>(window), kHandleProperty,
                   reinterpret_cast<HANDLE>(static_cast<uintptr_t>(kitHandle)));
}

bool ShowRealWindow(uint32_t kitHandle, int cmd, bool activate, bool* wasVisible) {
    HWND hwnd = RealWindowOf(kitHandle);
    if (!hwnd)
        return false;
    *wasVisible = ::ShowWindow(hwnd, cmd) != FALSE;
    if (activate)
        ::SetForegroundWindow(hwnd);
    return true;
}

bool PlaceRealWindow(uint32_t kitHandle, uint32_t insertAfter, int x, int y, int cx, int cy,
                     unsigned flags, bool activate) {
    HWND hwnd = RealWindowOf(kitHandle);
    if (!hwnd)
        return false;
    HWND after = InsertAfter(insertAfter);
    // HWND_TOP is itself null, so only a failed lookup of a kit handle (values above 1) leaves the
    // z-order unchanged.
    if (!after && insertAfter > 1)
        flags |= SWP_NOZORDER;  // a window no longer there
    ::SetWindowPos(hwnd, after, x, y, cx, cy, flags);
    if (activate)
        ::SetForegroundWindow(hwnd);
    return true;
}

}  // namespace detail
}  // namespace SOUI
