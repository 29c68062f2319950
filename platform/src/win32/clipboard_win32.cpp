// The clipboard through user32: CF_UNICODETEXT in a movable global block.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstring>

#include "platform/clipboard.h"
#include "platform/errors.h"

namespace plat::clipboard {
namespace {

DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = ::GetLastError();
    return error != 0 ? error : fallback;
}

}  // namespace

DWORD Open(uintptr_t owner) {
    if (!::OpenClipboard(reinterpret_cast<HWND>(owner)))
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
