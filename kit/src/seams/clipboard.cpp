/*
 * Provides two clipboards behind one interface: SPlatClipboard forwards each call to the platform
 * clipboard. SMemClipboard keeps text in memory under a mutex, with the same open-before-write
 * rules and error codes, plus a hook that fails the next Open.
 */
#include "kit/sclipboard.h"

#include <string>

#include "platform/clipboard.h"
#include "platform/errors.h"

namespace SOUI {

DWORD SPlatClipboard::Open(HWND owner) {
    return plat::clipboard::Open(owner);
}

DWORD SPlatClipboard::Empty() {
    return plat::clipboard::Empty();
}

DWORD SPlatClipboard::SetUnicodeText(const SStringW& text) {
    return plat::clipboard::SetUnicodeText(text.str());
}

void SPlatClipboard::Close() {
    plat::clipboard::Close();
}

SStringW SPlatClipboard::GetText() const {
    std::wstring text;
    DWORD error = plat::clipboard::GetUnicodeText(&text);
    // The caller does not need to open the clipboard to read. When the platform reports it is not
    // open, it is opened with no owner for this read alone and then closed. Any other error gives
    // an empty string.
    if (error == plat::kErrorClipboardNotOpen && plat::clipboard::Open(0) == 0) {
        error = plat::clipboard::GetUnicodeText(&text);
        plat::clipboard::Close();
    }
    return error == 0 ? SStringW(text) : SStringW();
}

DWORD SMemClipboard::Open(HWND) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The injected error fires once and is then cleared, so the following Open behaves normally.
    // The clipboard stays closed.
    if (m_failOpen) {
        const DWORD err = m_failOpen;
        m_failOpen = 0;
        return err;
    }
    if (m_open)
        return plat::kErrorAccessDenied;
    m_open = true;
    return 0;
}

DWORD SMemClipboard::Empty() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return plat::kErrorClipboardNotOpen;
    m_text.Empty();
    return 0;
}

DWORD SMemClipboard::SetUnicodeText(const SStringW& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return plat::kErrorClipboardNotOpen;
    m_text = text;
    return 0;
}

void SMemClipboard::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
}

SStringW SMemClipboard::GetText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

bool SMemClipboard::IsOpen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

void SMemClipboard::FailNextOpen(DWORD error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failOpen = error;
}

}  // namespace SOUI
