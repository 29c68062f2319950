// The clipboard of the display, through SDL (UI thread only, as SDL's video
// functions are). Open fails with access denied while it is open already;
// Empty and SetUnicodeText need it open.
#pragma once

#include "kit/sclipboard.h"

namespace SOUI {

class SSdlClipboard : public IClipboard {
public:
    DWORD Open(HWND owner) override;
    DWORD Empty() override;
    DWORD SetUnicodeText(const SStringW& text) override;
    void Close() override;
    // The text on the clipboard ("" when none).
    SStringW GetText() const override;

private:
    bool m_open = false;
};

}  // namespace SOUI
