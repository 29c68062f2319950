// Edit boxes: plain typing at the end of the text (no caret or selection).
//
// "password" masks the text when painting, "number" takes digits only,
// "maxBuf" limits typing, "cueText" shows while empty, "readOnly" ignores
// typing, "multiLines" lets Enter add CR LF. Every change of the text (typed or
// set by code) fires EventRENotify (16000, EN_CHANGE); losing the focus fires
// 8101.
#pragma once

#include "kit/swindow.h"

namespace SOUI {

class SEdit : public SWindow {
    SOUI_CLASS_NAME(SEdit, SWindow, L"edit")
public:
    SEdit();
    void SetWindowText(LPCWSTR text) override;
    void OnChar(wchar_t ch) override;
    bool OnKeyDown(UINT vk, UINT mods) override;
    void OnPaint(IRenderTarget* rt) override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

    bool IsPassword() const { return m_bPassword; }
    bool IsReadOnly() const { return m_bReadOnly; }
    int GetMaxBuf() const { return m_nMaxBuf; }
    const SStringW& GetCueText() const { return m_strCue; }
    void SetCueText(const SStringW& cue) { m_strCue = cue; }

protected:
    // A click on an edit places the caret; it is no command.
    bool FiresCommandOnClick() const override { return false; }
    void ChangeText(const SStringW& text);

    bool m_bPassword = false;
    bool m_bNumber = false;
    bool m_bReadOnly = false;
    bool m_bMultiLines = false;
    bool m_bWordWrap = false;
    int m_nMaxBuf = 0;  // 0: no limit
    SStringW m_strCue;
    Color m_colorCue = 0xFFA0A0A0;
};

class SRichEdit : public SEdit {
    SOUI_CLASS_NAME(SRichEdit, SEdit, L"richedit")
};

class SEditEx : public SEdit {
    SOUI_CLASS_NAME(SEditEx, SEdit, L"editex")
};

}  // namespace SOUI
