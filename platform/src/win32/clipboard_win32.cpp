// The clipboard through user32: CF_UNICODETEXT in a movable global block. The handles callers
// give are the kit's, not Windows' (OpenClipboard refuses them with 1400): a message-only
// window per calling thread owns the clipboard in their place; those windows live on a
// thread of their own that answers what other programs send to the owner.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/clipboard.h"
#include "platform/errors.h"

namespace plat::clipboard {
namespace {

DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = ::GetLastError();
    return error != 0 ? error : fallback;
}

constexpr UINT kMakeOwner = WM_APP + 1;
constexpr wchar_t kOwnerClass[] = L"BrimlaClipboardOwner";

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kMakeOwner)
        return reinterpret_cast<LRESULT>(::CreateWindowExW(0, kOwnerClass, L"", 0, 0, 0, 0, 0,
                                                           HWND_MESSAGE, nullptr,
                                                           ::GetModuleHandleW(nullptr), nullptr));
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

// The owners' thread: its first window makes the others when asked.
HWND StartOwnerThread() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kOwnerClass;
    if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    std::thread([&made] {
        HWND hwnd = ::CreateWindowExW(0, kOwnerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
        made.set_value(hwnd);
        if (!hwnd)
            return;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
    }).detach();
    return window.get();
}

// The calling thread's owner window (Windows lets a thread open the clipboard only while no
// other window holds it open), made on first use; null when it could not be made.
HWND OwnerWindow() {
    static std::mutex mutex;
    static HWND maker = nullptr;
    static std::map<DWORD, HWND> owners;
    std::lock_guard<std::mutex> lock(mutex);
    if (!maker)
        maker = StartOwnerThread();
    if (!maker)
        return nullptr;
    HWND& owner = owners[::GetCurrentThreadId()];
    if (!owner)
        owner = reinterpret_cast<HWND>(::SendMessageW(maker, kMakeOwner, 0, 0));
    return owner;
}

}  // namespace

DWORD Open(uintptr_t owner) {
    // No owner asked stays none; any other owner is the process's window.
    HWND window = owner != 0 ? OwnerWindow() : nullptr;
    if (owner != 0 && !window)
        return kErrorAccessDenied;
    if (!::OpenClipboard(window))
        return LastErrorOr(kErrorAccessDenied);
    return 0;
}

DWORD Empty() {
    if (!::EmptyClipboard())
        return LastErrorOr(kErrorClipboardNotOpen);
    return 0;
}

DWORD SetUnicodeText(std::wstring_view text) {
    text = text.substr(0, text.find(L'\0'));
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return LastErrorOr(kErrorNotEnoughMemory);
    auto* copy = static_cast<wchar_t*>(::GlobalLock(block));
    if (!copy) {
        const DWORD error = LastErrorOr(kErrorNotEnoughMemory);
        ::GlobalFree(block);
        return error;
    }
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    ::GlobalUnlock(block);
    ::SetLastError(0);
    if (!::SetClipboardData(CF_UNICODETEXT, block)) {
        // The clipboard took nothing: the block is still ours.
        const DWORD error = LastErrorOr(kErrorClipboardNotOpen);
        ::GlobalFree(block);
        return error;
    }
    return 0;
}

DWORD GetUnicodeText(std::wstring* text) {
    if (!text)
        return kErrorInvalidParameter;
    text->clear();
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        // Without text, a clipboard that is open has nothing; one that is not is an error.
        ::SetLastError(0);
        if (!::GetClipboardData(CF_UNICODETEXT) && ::GetLastError() == kErrorClipboardNotOpen)
            return kErrorClipboardNotOpen;
        return 0;
    }
    HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
    if (!block)
        return LastErrorOr(kErrorClipboardNotOpen);
    const auto* data = static_cast<const wchar_t*>(::GlobalLock(block));
    if (!data)
        return LastErrorOr(kErrorNotEnoughMemory);
    const size_t units = ::GlobalSize(block) / sizeof(wchar_t);
    text->assign(data, wcsnlen(data, units));
    ::GlobalUnlock(block);
    return 0;
}

DWORD Close() {
    if (!::CloseClipboard())
        return LastErrorOr(kErrorClipboardNotOpen);
    return 0;
}

}  // namespace plat::clipboard
