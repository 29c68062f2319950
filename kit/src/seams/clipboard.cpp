#include "kit/sclipboard.h"

#include "platform/errors.h"

namespace SOUI {

DWORD SMemClipboard::Open(HWND) {
    std::lock_guard<std::mutex> lock(m_mutex);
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
