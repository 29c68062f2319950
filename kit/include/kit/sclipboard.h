// The clipboard, Win32-shaped (open, empty, set Unicode text, close); errors are Win32
// numbers (0 = success). The application's clipboard is the system's (SPlatClipboard, on a
// display) or, in tests and without a display, an in-memory one that records.
#pragma once

#include <mutex>

#include "kit/sstring.h"
#include "kit/wtypes.h"

namespace SOUI {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual DWORD Open(HWND owner) = 0;
    virtual DWORD Empty() = 0;
    // CF_UNICODETEXT; the text is stored up to its first NUL.
    virtual DWORD SetUnicodeText(const SStringW& text) = 0;
    virtual void Close() = 0;
    // The text on the clipboard ("" when none).
    virtual SStringW GetText() const { return SStringW(); }
};

// The system's clipboard (plat::clipboard), with its rules: a thread that has it open may
// open it again; another thread's window is refused (access denied) until it is closed.
class SPlatClipboard : public IClipboard {
public:
    DWORD Open(HWND owner) override;
    DWORD Empty() override;
    DWORD SetUnicodeText(const SStringW& text) override;
    void Close() override;
    // Read with the clipboard open: the caller's opening, else one of its own.
    SStringW GetText() const override;
};

class SMemClipboard : public IClipboard {
public:
    DWORD Open(HWND owner) override;
    DWORD Empty() override;
    DWORD SetUnicodeText(const SStringW& text) override;
    void Close() override;

    SStringW GetText() const override;
    bool IsOpen() const;
    // Makes the next Open fail with this error (0: no failure).
    void FailNextOpen(DWORD error);

private:
    mutable std::mutex m_mutex;
    bool m_open = false;
    SStringW m_text;
    DWORD m_failOpen = 0;
};

}  // namespace SOUI
