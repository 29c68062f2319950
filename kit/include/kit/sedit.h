// Edit boxes: plain typing at the end of the text (no caret or selection).
//
// "password" masks the text when painting, "number" takes digits only,
// "maxBuf" limits typing, "cueText" shows while empty, "readOnly" ignores
// typing, "multiLines" lets Enter add CR LF. Every change of the text (typed or
// set by code) fires EventRENotify (16000, EN_CHANGE); losing the focus fires
// 8101.
//
// A right click shows the edit menu of SRicheditMenuDef (when the program set
// one): cut, copy, paste, delete and select all. With no caret the selection is
// all or nothing: "select all" selects the text, typing or a click ends that.
// A password edit never gives its text to the clipboard.
//
// The text keeps an inner margin from the edit's border: "margin-x" (8 px unless
// given) at the sides and "margin-y" at the top and bottom (8 px for a
// multi-line edit unless given, none for a single line, which is centred).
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
    void OnContextMenu(CPoint ptScreen) override;
    void OnLButtonDown(CPoint pt) override;
    // The whole text is selected ("select all" from the menu).
    bool IsAllSelected() const { return m_bAllSelected; }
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
    // Runs an item of the edit menu.
    void RunMenuCommand(UINT id);

    bool m_bPassword = false;
    bool m_bNumber = false;
    bool m_bReadOnly = false;
    bool m_bMultiLines = false;
    bool m_bWordWrap = false;
    int m_nMaxBuf = 0;  // 0: no limit
    bool m_bAllSelected = false;
    bool m_bMarginYGiven = false;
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
