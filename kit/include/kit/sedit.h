// Edit boxes, as a Windows edit control behaves.
//
// "password" masks the text when painting, "number" takes digits only,
// "maxBuf" limits typing and pasting (in UTF-16 units), "cueText" shows while
// empty, "readOnly" takes no edits, "multiLines" lets Enter add CR LF. Every
// change of the text (typed or set by code) fires EventRENotify (16000,
// EN_CHANGE); losing the focus fires 8101.
//
// A single-line edit has a blinking caret and a selection, both shown while it
// has the focus in the active window. A click places the caret, a drag selects,
// a double click selects a word. Keys: Left, Right, Home, End (with Shift to
// select, Ctrl+Left/Right by word), Delete and BackSpace, Ctrl+A, Ctrl+C and
// Ctrl+Insert (copy), Ctrl+X and Shift+Delete (cut), Ctrl+V and Shift+Insert
// (paste). Typing and pasting replace the selection. The view scrolls sideways
// to keep the caret in sight. An input method's composition shows underlined
// at the caret until it is typed. A read-only edit selects and copies; a
// password edit never gives its text to the clipboard, and its words are the
// whole text. A multi-line edit keeps the caret and selection but draws
// neither; a click there puts the caret at the end.
//
// Positions count code units (UTF-16 units where wchar_t is 16 bits) and never
// split a surrogate pair or a CR LF.
//
// A right click shows the edit menu of SRicheditMenuDef (when the program set
// one): cut, copy, paste, delete and select all, acting on the selection.
//
// The text keeps an inner margin from the edit's border: "margin-x" (8 px unless
// given) at the sides and "margin-y" at the top and bottom (8 px for a
// multi-line edit unless given, none for a single line, which is centred).
#pragma once

#include <memory>
#include <vector>

#include "kit/swindow.h"

namespace SOUI {

class SEdit : public SWindow {
    SOUI_CLASS_NAME(SEdit, SWindow, L"edit")
public:
    SEdit();
    ~SEdit() override;
    void SetWindowText(LPCWSTR text) override;
    void OnChar(wchar_t ch) override;
    bool OnKeyDown(UINT vk, UINT mods) override;
    void OnContextMenu(CPoint ptScreen) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnImeComposition(const SStringW& text, int cursor) override;
    CRect GetImeCaretRect() const override;
    BOOL OnRelayout(const CRect& rc) override;
    void OnPaint(IRenderTarget* rt) override;
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

    // --- selection (the caret is at its moving end) ---
    // Selects [start, end) with the caret at end; -1 stands for the end of the
    // text, so SetSel(0, -1) selects all and SetSel(-1, -1) puts the caret at the end.
    void SetSel(int start, int end);
    // The selection, start <= end (both the caret's position when nothing is selected).
    void GetSel(int* start, int* end) const;
    int GetCaretPos() const;
    // The whole (non-empty) text is selected.
    bool IsAllSelected() const;
    // Replaces the selection as typing would (the limit and the edit's rules hold).
    void ReplaceSel(const SStringW& text);

    // --- what shows ---
    // The caret's rectangle in host coordinates (empty when it is not shown now).
    CRect GetCaretRect() const;
    // The caret is drawn now (focused, in the active window, in the blink's on phase).
    bool IsCaretShown() const;
    // Pixels of the text scrolled out of sight on the left.
    int GetScrollPos() const { return m_nScrollX; }
    // The input method's composition being shown ("" when none).
    const SStringW& GetCompositionText() const { return m_strComp; }

    bool IsPassword() const { return m_bPassword; }
    bool IsReadOnly() const { return m_bReadOnly; }
    int GetMaxBuf() const { return m_nMaxBuf; }
    void SetMaxBuf(int maxBuf) { m_nMaxBuf = maxBuf; }
    const SStringW& GetCueText() const { return m_strCue; }
    void SetCueText(const SStringW& cue) { m_strCue = cue; }

    // Half the caret's blink period.
    static constexpr UINT kCaretBlinkMs = 530;

protected:
    // A click on an edit places the caret; it is no command.
    bool FiresCommandOnClick() const override { return false; }
    // Sets the text and fires the change event when it differs.
    void ChangeText(const SStringW& text);
    // Runs an item of the edit menu.
    void RunMenuCommand(UINT id);

    // --- editing ---
    // Replaces [from, to) with `insert`, the caret after it (one change event).
    void ReplaceRange(int from, int to, const SStringW& insert);
    // `insert` put over the selection when the limit allows (typing); false when refused.
    bool TypeOver(const SStringW& insert);
    bool Copy();
    void Cut();
    void Paste();
    void DeleteSelection();
    // Moves the caret; with extend the selection's other end stays.
    void MoveCaret(int pos, bool extend);
    bool HasSelection() const { return m_nCaret != m_nAnchor; }

    // --- the view (single line) ---
    struct Shown {
        SStringW text;
        int compAt = -1;  // where the composition starts in `text` (-1: none)
    };
    Shown BuildShown() const;
    // Index in the shown line of a text position (before a composition there).
    int ShownIndex(int pos) const;
    int ShownCaretIndex() const;
    // Width of the shown line's first n characters.
    int ShownWidth(const Shown& shown, int n) const;
    int LineHeight() const;
    CRect TextRect() const;
    // x of the shown line's start in host coordinates.
    int LineOrigin(const Shown& shown) const;
    // The text position nearest to x (host coordinates).
    int PosFromX(int x) const;
    void ScrollToCaret();
    const SFontDesc& PaintFont() const;
    IRenderTarget* Measurer() const;

    // --- caret blink ---
    void RestartBlink();
    void StopBlink();
    void OnBlink();
    bool IsHostActive() const;

    bool m_bPassword = false;
    bool m_bNumber = false;
    bool m_bReadOnly = false;
    bool m_bMultiLines = false;
    bool m_bWordWrap = false;
    int m_nMaxBuf = 0;  // 0: no limit
    bool m_bMarginYGiven = false;
    SStringW m_strCue;
    Color m_colorCue = 0xFFA0A0A0;

    int m_nCaret = 0;
    int m_nAnchor = 0;
    int m_nScrollX = 0;
    bool m_bDragging = false;
    wchar_t m_chHighSurrogate = 0;  // the first half of a pair typed in two characters
    SStringW m_strComp;
    int m_nCompCursor = 0;
    bool m_bCaretOn = false;
    HWND m_hBlinkHost = 0;
    UINT_PTR m_nBlinkTimer = 0;

    // Widths of the shown line's beginnings, measured with the application's target.
    mutable std::unique_ptr<IRenderTarget> m_measure;
    mutable SStringW m_strMeasured;
    mutable SFontDesc m_fontMeasured;
    mutable std::vector<int> m_widths;  // -1: not measured yet
    mutable int m_nLineHeight = -1;
};

class SRichEdit : public SEdit {
    SOUI_CLASS_NAME(SRichEdit, SEdit, L"richedit")
};

class SEditEx : public SEdit {
    SOUI_CLASS_NAME(SEditEx, SEdit, L"editex")
};

}  // namespace SOUI
