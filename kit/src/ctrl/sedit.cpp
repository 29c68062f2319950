/*
 * Implements a text edit control's model and input: the text in m_strText, plus a caret and an
 * anchor whose span is the selection. It also handles keyboard, mouse, clipboard, input-method and
 * context-menu events, and its XML attributes. Typing, deleting, pasting and cutting all go
 * through ReplaceRange, which rebuilds the text, puts the caret after the insertion and reports
 * EN_CHANGE through ChangeText; TypeOver and OnChar apply the m_nMaxBuf limit before it. Caret
 * moves go through MoveCaret or SetSel, which scroll the caret into sight and restart its blink.
 */
#include "kit/sedit.h"

#include <algorithm>

#include "ctrl/edit_text.h"
#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "kit/smenu.h"

namespace SOUI {

namespace et = edit_text;

namespace {

// The inner margin of an edit whose layout gives none.
constexpr int kDefaultMargin = 8;

}  // namespace

// Keyboard focus is accepted, and the edit starts as one left-aligned, vertically centred line
// with a horizontal margin of kDefaultMargin.
SEdit::SEdit() {
    m_bFocusable = true;
    m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_nMarginX = kDefaultMargin;
}

// The blink timer's callback holds this, so the timer is killed before the object goes away.
SEdit::~SEdit() {
    StopBlink();
}

// Setting the same text again is a no-op: no repaint and no EN_CHANGE. The event fires after
// m_strText holds the new text, so handlers read the new value.
void SEdit::ChangeText(const SStringW& text) {
    if (text == m_strText)
        return;
    m_strText = text;
    Invalidate();
    EventRENotify evt(this);
    evt.iNotify = EN_CHANGE;
    FireEvent(evt);
}

// The caret and scroll are reset even when text equals the current text; ChangeText then reports
// nothing. A high surrogate held by OnChar is dropped.
void SEdit::SetWindowText(LPCWSTR text) {
    // As WM_SETTEXT: the caret goes to the start, nothing selected, nothing scrolled.
    m_chHighSurrogate = 0;
    m_nCaret = m_nAnchor = 0;
    m_nScrollX = 0;
    Invalidate();
    ChangeText(SStringW(text));
}

// --- selection ---

void SEdit::SetSel(int start, int end) {
    // A negative start or end stands for the text's length, so SetSel(0, -1) selects all with the
    // caret at the end. Start becomes the anchor and end the caret, so start may exceed end and
    // the caret then sits at the left edge; both pass through et::Snap.
    const int len = m_strText.GetLength();
    m_nAnchor = et::Snap(m_strText, start < 0 ? len : start);
    m_nCaret = et::Snap(m_strText, end < 0 ? len : end);
    ScrollToCaret();
    RestartBlink();
    Invalidate();
}

// Returns the selection in order, whichever side the caret is on; either pointer may be null. Both
// stored ends pass through et::Snap against the current text before use.
void SEdit::GetSel(int* start, int* end) const {
    const int caret = et::Snap(m_strText, m_nCaret);
    const int anchor = et::Snap(m_strText, m_nAnchor);
    if (start)
        *start = std::min(caret, anchor);
    if (end)
        *end = std::max(caret, anchor);
}

int SEdit::GetCaretPos() const {
    return et::Snap(m_strText, m_nCaret);
}

// An empty text never counts as all selected, even though 0..0 spans it.
bool SEdit::IsAllSelected() const {
    int start = 0, end = 0;
    GetSel(&start, &end);
    return !m_strText.IsEmpty() && start == 0 && end == m_strText.GetLength();
}

// Read-only edits ignore it; the text is filtered as a paste would be, then cut to the length
// limit by TypeOver.
void SEdit::ReplaceSel(const SStringW& text) {
    if (!m_bReadOnly)
        TypeOver(et::FilterPasted(text, m_bMultiLines, m_bNumber));
}

void SEdit::MoveCaret(int pos, bool extend) {
    // With extend the anchor stays where it was (re-snapped) and the selection grows or shrinks
    // toward pos; without it the selection collapses onto the caret. Scroll and blink restart even
    // when nothing moved, but only a change of caret or anchor repaints.
    const int old = m_nCaret;
    const int oldAnchor = m_nAnchor;
    m_nCaret = et::Snap(m_strText, pos);
    if (!extend)
        m_nAnchor = m_nCaret;
    else
        m_nAnchor = et::Snap(m_strText, m_nAnchor);
    ScrollToCaret();
    RestartBlink();
    if (m_nCaret != old || m_nAnchor != oldAnchor)
        Invalidate();
}

// --- editing ---

void SEdit::ReplaceRange(int from, int to, const SStringW& insert) {
    // Positions are snapped and a reversed range is taken as empty at from. Example: text "abcd",
    // from 1, to 3, insert "X" gives "aXd" with caret and anchor at 2.
    from = et::Snap(m_strText, from);
    to = et::Snap(m_strText, std::max(from, to));
    const SStringW text = m_strText.Left(from) + insert + m_strText.Mid(to);
    m_nCaret = m_nAnchor = from + insert.GetLength();
    // The caret is in place before the change is reported (a handler may set the text).
    ChangeText(text);
    ScrollToCaret();
    RestartBlink();
    Invalidate();
}

bool SEdit::TypeOver(const SStringW& insert) {
    int from = 0, to = 0;
    GetSel(&from, &to);
    SStringW add = insert;
    // Replaces the selection with insert, keeping only the units left under m_nMaxBuf (zero or
    // less means no limit). Example: limit 10, text 8 units with 2 selected: room is 10 - (8 - 2)
    // = 4, so a 6-unit insert keeps its first 4.
    if (m_nMaxBuf > 0) {
        const int room =
            m_nMaxBuf - (et::Utf16Units(m_strText) - et::Utf16Units(m_strText, from, to));
        add = et::LeftUnits(add, std::max(0, room));
    }
    // Nothing happens when the whole insert was cut away, or when there is nothing to insert and
    // nothing selected; an empty insert over a selection still deletes it. Returns false only in
    // these cases.
    if (add.IsEmpty() && (!insert.IsEmpty() || from == to))
        return false;
    ReplaceRange(from, to, add);
    return true;
}

void SEdit::DeleteSelection() {
    // Does nothing in a read-only edit or with an empty selection.
    if (m_bReadOnly || !HasSelection())
        return;
    int from = 0, to = 0;
    GetSel(&from, &to);
    ReplaceRange(from, to, SStringW());
}

bool SEdit::Copy() {
    SApplication* app = SApplication::getSingletonPtr();
    // A password edit never copies. The clipboard is opened for the host's window, or 0 without a
    // host; a non-zero result from Open or SetUnicodeText is failure, and Close runs after every
    // successful Open.
    if (!app || m_bPassword || !HasSelection())
        return false;
    int from = 0, to = 0;
    GetSel(&from, &to);
    IClipboard& clipboard = app->GetClipboard();
    if (clipboard.Open(GetHostWnd() ? GetHostWnd()->m_hWnd : 0) != 0)
        return false;
    clipboard.Empty();
    const bool ok = clipboard.SetUnicodeText(m_strText.Mid(from, to - from)) == 0;
    clipboard.Close();
    return ok;
}

void SEdit::Cut() {
    // The text is deleted only after Copy succeeds, so a clipboard failure leaves it in place.
    if (!m_bReadOnly && !m_bPassword && HasSelection() && Copy())
        DeleteSelection();
}

void SEdit::Paste() {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || m_bReadOnly)
        return;
    // What typing would accept: digits in a number edit, one line unless
    // multi-line, up to the limit.
    const SStringW add = et::FilterPasted(app->GetClipboard().GetText(), m_bMultiLines, m_bNumber);
    // A paste left empty by filtering changes nothing; passing it to TypeOver would delete the
    // selection.
    if (!add.IsEmpty())
        TypeOver(add);
}

void SEdit::OnChar(wchar_t ch) {
    if (m_bReadOnly)
        return;
    SStringW add;
    // A high surrogate is held until its low half arrives; a low half with no held high half, or
    // in a number edit, is dropped.
    if (et::IsHighSurrogate(ch)) {
        m_chHighSurrogate = ch;  // the second half follows
        return;
    }
    if (et::IsLowSurrogate(ch)) {
        if (!m_chHighSurrogate || m_bNumber)
            return;
        add += m_chHighSurrogate;
        add += ch;
    } else {
        // Control characters and DEL are not inserted; Enter and Backspace are handled in
        // OnKeyDown.
        if (ch < 0x20 || ch == 0x7F)
            return;
        if (m_bNumber && (ch < L'0' || ch > L'9'))
            return;
        add = SStringW(ch);
    }
    // Reached only by an accepted character, which ends any held high surrogate.
    m_chHighSurrogate = 0;
    // Typed text ends a composition (the input method's commit).
    if (!m_strComp.IsEmpty()) {
        m_strComp.Empty();
        m_nCompCursor = 0;
        Invalidate();
    }
    // Example: limit 10, text 9 units, nothing selected: a surrogate pair needs 2 units and 9 + 2
    // > 10, so nothing is inserted, where a paste would be cut instead.
    int from = 0, to = 0;
    GetSel(&from, &to);
    // Typing is refused whole when it does not fit.
    if (m_nMaxBuf > 0 &&
        et::Utf16Units(m_strText) - et::Utf16Units(m_strText, from, to) + et::Utf16Units(add) >
            m_nMaxBuf)
        return;
    ReplaceRange(from, to, add);
}

bool SEdit::OnKeyDown(UINT vk, UINT mods) {
    const bool ctrl = (mods & SAccelKey::kCtrl) != 0;
    const bool shift = (mods & SAccelKey::kShift) != 0;
    // Returns true when the key was handled; no Alt combination is handled here.
    if (mods & SAccelKey::kAlt)
        return false;
    const int len = m_strText.GetLength();
    int from = 0, to = 0;
    GetSel(&from, &to);
    const int caret = GetCaretPos();
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT: {
            const bool left = vk == VK_LEFT;
            int pos = 0;
            // Ctrl jumps by word, but a password jumps to the ends so its word breaks are not
            // revealed.
            if (ctrl)
                pos = m_bPassword ? (left ? 0 : len)
                                  : (left ? et::WordLeft(m_strText, caret)
                                          : et::WordRight(m_strText, caret));
            else if (!shift && from != to)
                pos = left ? from : to;  // the selection collapses to its edge
            else
                pos = left ? et::PrevPos(m_strText, caret) : et::NextPos(m_strText, caret);
            // Shift keeps the anchor, extending the selection.
            MoveCaret(pos, shift);
            return true;
        }
        case VK_HOME:
        case VK_END: {
            const bool home = vk == VK_HOME;
            // Ctrl+Home and Ctrl+End, and every key in a single-line edit, go to the text's ends.
            int pos = home ? 0 : len;
            if (m_bMultiLines && !ctrl) {
                // The line of the caret (lines end at CR LF or LF).
                if (home) {
                    pos = caret;
                    // Example: text "ab\r\ncd" with caret 5: Home walks back to 4, just after the
                    // LF; End from caret 1 stops at 2, before the CR.
                    while (pos > 0 && m_strText[pos - 1] != L'\n')
                        --pos;
                } else {
                    pos = caret;
                    while (pos < len && m_strText[pos] != L'\r' && m_strText[pos] != L'\n')
                        ++pos;
                }
            }
            MoveCaret(pos, shift);
            return true;
        }
        case VK_BACK:
            // Ctrl+Backspace is not handled. In a read-only edit Backspace is swallowed without
            // effect; without a selection it removes the one position before the caret that
            // et::PrevPos gives.
            if (ctrl)
                return false;
            if (!m_bReadOnly) {
                if (from != to)
                    DeleteSelection();
                else if (caret > 0)
                    ReplaceRange(et::PrevPos(m_strText, caret), caret, SStringW());
            }
            return true;
        case VK_DELETE:
            if (ctrl)
                return false;
            // Shift+Delete is Cut; plain Delete removes the selection or the one position after
            // the caret.
            if (shift)
                Cut();
            else if (!m_bReadOnly && from != to)
                DeleteSelection();
            else if (!m_bReadOnly && caret < len)
                ReplaceRange(caret, et::NextPos(m_strText, caret), SStringW());
            return true;
        case VK_INSERT:
            // Ctrl+Insert copies and Shift+Insert pastes; any other modifier mix is not handled.
            if (ctrl && !shift)
                Copy();
            else if (shift && !ctrl)
                Paste();
            else
                return false;
            return true;
        case VK_RETURN:
            // Enter is left unhandled in a single-line edit or with Ctrl. A line break is CR LF,
            // two units, and like typing it is refused whole when it would pass the limit; the key
            // is still consumed.
            if (!m_bMultiLines || ctrl)
                return false;
            if (!m_bReadOnly &&
                (m_nMaxBuf <= 0 ||
                 et::Utf16Units(m_strText) - et::Utf16Units(m_strText, from, to) + 2 <= m_nMaxBuf))
                ReplaceRange(from, to, L"\r\n");
            return true;
        default:
            break;
    }
    // Only Ctrl without Shift reaches the letter shortcuts; Ctrl+Shift+letter returns unhandled.
    if (!ctrl || shift)
        return false;
    switch (vk) {
        case 'A':
            SetSel(0, -1);
            return true;
        case 'C':
            Copy();
            return true;
        case 'X':
            Cut();
            return true;
        case 'V':
            Paste();
            return true;
        default:
            return false;
    }
}

// --- mouse and focus ---

void SEdit::OnLButtonDown(CPoint pt) {
    SWindow::OnLButtonDown(pt);
    // Drag selection works only in a single line; a multi-line edit puts the caret at the end,
    // since PosFromX gives the end there for any x.
    m_bDragging = !m_bMultiLines;
    MoveCaret(m_bMultiLines ? m_strText.GetLength() : PosFromX(pt.x), false);
}

void SEdit::OnLButtonDblClk(CPoint pt) {
    // The base button-down handler runs, then the double click selects: everything in a multi-line
    // or password edit, otherwise the span et::WordAt finds at the clicked position.
    SWindow::OnLButtonDown(pt);
    m_bDragging = false;
    if (m_bMultiLines || m_bPassword) {
        // A password's words would tell its make-up: it is one word.
        SetSel(0, -1);
        return;
    }
    int start = 0, end = 0;
    et::WordAt(m_strText, PosFromX(pt.x), &start, &end);
    SetSel(start, end);
}

void SEdit::OnMouseMove(CPoint pt) {
    SWindow::OnMouseMove(pt);
    // Extends the selection only while a drag begun by button-down runs and the edit still holds
    // the mouse capture.
    if (m_bDragging && GetCapture() == this)
        MoveCaret(PosFromX(pt.x), true);
}

void SEdit::OnLButtonUp(CPoint pt) {
    m_bDragging = false;
    SWindow::OnLButtonUp(pt);
}

void SEdit::OnSetFocus() {
    SWindow::OnSetFocus();
    // Focus brings the caret into sight and starts its blink, which RestartBlink only does for a
    // focused edit.
    ScrollToCaret();
    RestartBlink();
}

void SEdit::OnKillFocus() {
    // Losing focus stops the blink and ends any drag; a held high surrogate and an uncommitted
    // composition are dropped and never reach the text.
    StopBlink();
    m_bDragging = false;
    m_chHighSurrogate = 0;
    m_strComp.Empty();
    m_nCompCursor = 0;
    SWindow::OnKillFocus();
}

void SEdit::OnImeComposition(const SStringW& text, int cursor) {
    // A password is typed without showing it; a read-only text takes nothing.
    if (m_bReadOnly || m_bPassword || !IsFocused())
        return;
    // The composition is kept apart from m_strText and only drawn at the caret until OnChar
    // commits it. The selection is deleted once, when a non-empty composition begins.
    if (!text.IsEmpty() && m_strComp.IsEmpty() && HasSelection())
        DeleteSelection();  // the composition takes the selection's place
    m_strComp = text;
    // Example: cursor 9 in a 4-character composition becomes 4.
    m_nCompCursor = std::clamp(cursor, 0, text.GetLength());
    ScrollToCaret();
    RestartBlink();
    Invalidate();
}

// --- the edit menu ---

void SEdit::OnContextMenu(CPoint ptScreen) {
    SApplication* app = SApplication::getSingletonPtr();
    SHostWnd* host = GetHostWnd();
    if (!app || !host)
        return;
    SMenu menu;
    // No menu shows when the application's template fails to load or has no items.
    if (!menu.LoadMenu(app->GetRicheditMenuDef().GetMenuTemplate()) || menu.GetItems().empty())
        return;
    // The edit takes focus first, so the commands act on it and its selection is painted while the
    // menu is open.
    SetFocus();
    // TPM_RETURNCMD makes the call return the chosen id; an id that matches no command does
    // nothing.
    RunMenuCommand(menu.TrackPopupMenu(TPM_RETURNCMD, ptScreen.x, ptScreen.y, host->m_hWnd));
}

void SEdit::RunMenuCommand(UINT id) {
    switch (id) {
        case SRicheditMenuDef::kCut:
            Cut();
            break;
        case SRicheditMenuDef::kCopy:
            Copy();
            break;
        case SRicheditMenuDef::kPaste:
            Paste();
            break;
        case SRicheditMenuDef::kDelete:
            DeleteSelection();
            break;
        case SRicheditMenuDef::kSelectAll:
            SetSel(0, -1);
            break;
        default:
            break;
    }
}

// --- attributes ---

HRESULT SEdit::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // The five flags share one parse; a value that is not a boolean returns E_INVALIDARG before
    // anything is set.
    bool b = false;
    int n = 0;
    auto is = [&name](const wchar_t* what) { return name.CompareNoCase(what) == 0; };
    if (is(L"password") || is(L"number") || is(L"readOnly") || is(L"multiLines") ||
        is(L"wordWrap")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        if (is(L"password"))
            m_bPassword = b;
        else if (is(L"number"))
            m_bNumber = b;
        else if (is(L"readOnly"))
            m_bReadOnly = b;
        else if (is(L"multiLines"))
            m_bMultiLines = b;
        else
            m_bWordWrap = b;
        // After each flag change, a multi-line edit aligns top-left and breaks words when wordWrap
        // is on.
        if (m_bMultiLines)
            m_uTextAlign = DT_LEFT | DT_TOP | (m_bWordWrap ? DT_WORDBREAK : 0);
        // The vertical margin follows multiLines (kDefaultMargin or 0) until margin-y has been
        // given explicitly.
        if (!m_bMarginYGiven)
            m_nMarginY = m_bMultiLines ? kDefaultMargin : 0;
        ScrollToCaret();
        Invalidate();
    } else if (is(L"margin-y")) {
        const HRESULT hr = SWindow::SetAttributeW(name, value, bLoading);
        // Any success code from the base, S_FALSE included, marks margin-y as given.
        if (hr >= 0)
            m_bMarginYGiven = true;
        return hr;
    } else if (is(L"maxBuf")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // Any integer is stored; TypeOver, OnChar and Enter treat zero or less as no limit.
        m_nMaxBuf = n;
    } else if (is(L"cueText")) {
        m_strCue = ResolveStringAttr(value);
    } else if (is(L"cueColor")) {
        Color c = 0;
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorCue = c;
    } else if (is(L"passwordChar") || is(L"autoWordSel") || is(L"wantReturn") ||
               is(L"transparent") || is(L"rich") || is(L"autoSel")) {
        // These names are accepted but not stored by the edit; OnAttribute gets S_FALSE for them.
        return OnAttribute(name, value, bLoading, S_FALSE);
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

}  // namespace SOUI
