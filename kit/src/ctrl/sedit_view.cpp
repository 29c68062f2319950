// The edit's view: the shown line (masked, with the composition), its measures, the
// sideways scroll, the caret's place and blink, and the painting.
#include <algorithm>

#include "ctrl/edit_text.h"
#include "kit/sapplication.h"
#include "kit/sedit.h"
#include "kit/shost_wnd.h"

namespace SOUI {

namespace et = edit_text;

namespace {

// Fill behind the selected part of a single line.
constexpr Color kSelectionColor = 0xFF43BFFF;
// Each code point of a password is shown as one of these.
constexpr wchar_t kPasswordChar = L'*';

}  // namespace

// --- the shown line ---

int SEdit::ShownIndex(int pos) const {
    // Maps a text position to its index in the shown line. In a password that index is one star
    // per code point before the position, and positions past the caret shift right by the
    // composition drawn there. Example: plain text, caret 2, composition "xyz": position 4 maps to
    // 7, position 2 stays 2.
    pos = et::Snap(m_strText, pos);
    int index = m_bPassword ? et::CodePoints(m_strText, 0, pos) : pos;
    if (!m_strComp.IsEmpty() && pos > GetCaretPos())
        index += m_strComp.GetLength();
    return index;
}

int SEdit::ShownCaretIndex() const {
    // The caret shows inside the composition, m_nCompCursor characters in.
    return ShownIndex(GetCaretPos()) + (m_strComp.IsEmpty() ? 0 : m_nCompCursor);
}

SEdit::Shown SEdit::BuildShown() const {
    // Built anew on each call from the text, the password flag and the composition.
    Shown shown;
    shown.text = m_bPassword
                     ? SStringW(kPasswordChar, et::CodePoints(m_strText, 0, m_strText.GetLength()))
                     : m_strText;
    if (!m_strComp.IsEmpty()) {
        const int at = ShownIndex(GetCaretPos());
        shown.text = shown.text.Left(at) + m_strComp + shown.text.Mid(at);
        // compAt is set only with a composition; OnPaint underlines from it only when it is not
        // negative.
        shown.compAt = at;
    }
    return shown;
}

const SFontDesc& SEdit::PaintFont() const {
    // The state's font, as BeforePaint selects it.
    if (IsDisabled(TRUE))
        return GetFont(3);
    if (m_dwState & WndState_PushDown)
        return GetFont(2);
    return GetFont((m_dwState & WndState_Hover) ? 1 : 0);
}

IRenderTarget* SEdit::Measurer() const {
    // The measuring target is made once, 1x1, and kept; with no application it stays null and
    // measuring falls back to MeasureTextDeterministic.
    if (!m_measure)
        if (SApplication* app = SApplication::getSingletonPtr())
            m_measure = app->CreateRenderTarget(CSize(1, 1));
    return m_measure.get();
}

int SEdit::ShownWidth(const Shown& shown, int n) const {
    const SFontDesc& font = PaintFont();
    // m_widths[n] caches the width of the first n shown characters, -1 until measured. A new font
    // or a new shown text discards the cache, and a font change also discards the line height.
    if (font != m_fontMeasured) {
        m_fontMeasured = font;
        m_nLineHeight = -1;
        m_widths.clear();
    }
    if (shown.text != m_strMeasured || m_widths.size() != size_t(shown.text.GetLength()) + 1) {
        m_strMeasured = shown.text;
        m_widths.assign(size_t(shown.text.GetLength()) + 1, -1);
        m_widths[0] = 0;
    }
    n = std::clamp(n, 0, shown.text.GetLength());
    // The reference stays valid because the vector is not resized before the store below.
    int& width = m_widths[size_t(n)];
    if (width < 0) {
        const SStringW part = shown.text.Left(n);
        if (IRenderTarget* rt = Measurer()) {
            rt->SelectFont(font);
            width = rt->MeasureText(part).cx;
        } else {
            width = MeasureTextDeterministic(part, font.size).cx;
        }
    }
    return width;
}

// The height of "X" in the paint font, cached in m_nLineHeight under the same font check as
// ShownWidth.
int SEdit::LineHeight() const {
    const SFontDesc& font = PaintFont();
    if (font != m_fontMeasured) {
        m_fontMeasured = font;
        m_widths.clear();
        m_nLineHeight = -1;
    }
    if (m_nLineHeight < 0) {
        if (IRenderTarget* rt = Measurer()) {
            rt->SelectFont(font);
            m_nLineHeight = rt->MeasureText(L"X").cy;
        } else {
            m_nLineHeight = MeasureTextDeterministic(L"X", font.size).cy;
        }
    }
    return m_nLineHeight;
}

CRect SEdit::TextRect() const {
    CRect rc = GetClientRect();
    // The client area less m_nMarginX at left and right and m_nMarginY at top and bottom.
    rc.DeflateRect(m_nMarginX, m_nMarginY);
    return rc;
}

int SEdit::LineOrigin(const Shown& shown) const {
    const CRect rc = TextRect();
    const int total = ShownWidth(shown, shown.text.GetLength());
    int offset = 0;
    if (total < rc.Width()) {
        if (m_uTextAlign & DT_CENTER)
            offset = (rc.Width() - total) / 2;
        else if (m_uTextAlign & DT_RIGHT)
            offset = rc.Width() - total - 1;
    }
    return rc.left + offset - m_nScrollX;
}

int SEdit::PosFromX(int x) const {
    // A multi-line edit has no hit test by position: any x gives the end.
    if (m_bMultiLines)
        return m_strText.GetLength();
    const Shown shown = BuildShown();
    const int rel = x - LineOrigin(shown);
    // The candidates are the positions et::Boundaries gives, measured through ShownIndex so stars
    // and the composition count.
    const std::vector<int> bounds = et::Boundaries(m_strText);
    auto widthAt = [&](size_t k) { return ShownWidth(shown, ShownIndex(bounds[k])); };
    // The last boundary at or left of x, then the nearer of it and the next one.
    size_t lo = 0, hi = bounds.size() - 1;
    // Example: boundary widths 0, 7, 14 and rel 11: the search stops at index 1 (width 7); 11 - 7
    // = 4 exceeds 14 - 11 = 3, so index 2 wins. On a tie the left one stays.
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (widthAt(mid) <= rel)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo + 1 < bounds.size() && rel - widthAt(lo) > widthAt(lo + 1) - rel)
        ++lo;
    return bounds[lo];
}

void SEdit::ScrollToCaret() {
    // A multi-line edit never scrolls sideways.
    if (m_bMultiLines) {
        m_nScrollX = 0;
        return;
    }
    const int width = TextRect().Width();
    // With no width the scroll is left as it is.
    if (width <= 0)
        return;
    const Shown shown = BuildShown();
    const int total = ShownWidth(shown, shown.text.GetLength());
    // The line plus a one-pixel caret fits: no scroll.
    if (total + 1 <= width) {
        m_nScrollX = 0;
        return;
    }
    const int caretX = ShownWidth(shown, ShownCaretIndex());
    if (caretX - m_nScrollX > width - 1)
        m_nScrollX = caretX - (width - 1);
    if (caretX < m_nScrollX)
        m_nScrollX = std::max(0, caretX - width / 4);  // some text before the caret shows
    // The scroll stops where the line's end plus the caret column meets the right edge; with the
    // numbers above, at most 300 + 1 - 100 = 201.
    m_nScrollX = std::clamp(m_nScrollX, 0, total + 1 - width);
}

BOOL SEdit::OnRelayout(const CRect& rc) {
    const BOOL changed = SWindow::OnRelayout(rc);
    // A size change can leave the caret out of sight, so a changed layout rescrolls.
    if (changed)
        ScrollToCaret();
    return changed;
}

// --- the caret ---

CRect SEdit::GetCaretRect() const {
    // Empty for a multi-line edit or a text rect with no area. The x is held inside the text rect,
    // so the caret still shows at an edge; the height is one line, placed by the vertical
    // alignment and cut to the rect.
    if (m_bMultiLines)
        return CRect();
    const CRect rc = TextRect();
    if (rc.IsRectEmpty())
        return CRect();
    const Shown shown = BuildShown();
    const int x =
        std::clamp(LineOrigin(shown) + ShownWidth(shown, ShownCaretIndex()), rc.left, rc.right - 1);
    const int height = LineHeight();
    int top = rc.top;
    if (m_uTextAlign & DT_VCENTER)
        top = rc.top + (rc.Height() - height) / 2;
    else if (m_uTextAlign & DT_BOTTOM)
        top = rc.bottom - height;
    return CRect(x, std::max(top, rc.top), x + 1, std::min(top + height, rc.bottom));
}

CRect SEdit::GetImeCaretRect() const {
    // An unfocused or read-only edit reports an empty rect; a multi-line one reports one line at
    // the text rect's top-left.
    if (!IsFocused() || m_bReadOnly)
        return CRect();
    if (m_bMultiLines) {
        const CRect rc = TextRect();
        return CRect(rc.left, rc.top, rc.left + 1, rc.top + LineHeight());
    }
    return GetCaretRect();
}

bool SEdit::IsHostActive() const {
    const SApplication* app = SApplication::getSingletonPtr();
    const SHostWnd* host = GetHostWnd();
    // True only when the host's window is the application's active window.
    return app && host && host->m_hWnd && app->GetActiveWindow() == host->m_hWnd;
}

bool SEdit::IsCaretShown() const {
    // m_bCaretOn is the blink phase; every other condition must also hold for the caret to draw.
    return m_bCaretOn && !m_bMultiLines && IsFocused() && !IsDisabled(TRUE) && IsVisible(TRUE) &&
           IsHostActive();
}

void SEdit::RestartBlink() {
    // Stopping first keeps at most one timer; the caret turns on at once, so each move shows it
    // before the next toggle.
    StopBlink();
    SApplication* app = SApplication::getSingletonPtr();
    SHostWnd* host = GetHostWnd();
    if (!app || !host || !host->m_hWnd || !IsFocused() || m_bMultiLines)
        return;
    m_bCaretOn = true;
    // The host handle is kept so StopBlink kills the timer on the window it was set on.
    m_hBlinkHost = host->m_hWnd;
    m_nBlinkTimer =
        app->GetMsgLoop().SetKitTimer(m_hBlinkHost, kCaretBlinkMs, [this] { OnBlink(); });
}

void SEdit::StopBlink() {
    // With no timer it only clears the fields and leaves the caret off.
    if (m_nBlinkTimer)
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetMsgLoop().KillKitTimer(m_hBlinkHost, m_nBlinkTimer);
    m_nBlinkTimer = 0;
    m_hBlinkHost = 0;
    m_bCaretOn = false;
}

void SEdit::OnBlink() {
    // When focus is gone the timer stops itself and a full repaint clears the caret.
    if (!IsFocused()) {
        StopBlink();
        Invalidate();
        return;
    }
    m_bCaretOn = !m_bCaretOn;
    // Only the caret changes: the host repaints what differs.
    InvalidateRect(GetCaretRect());
}

// --- painting ---

void SEdit::OnPaint(IRenderTarget* rt) {
    // Painted in layers: background colour when not fully transparent, background skin, frame skin
    // by state (3 disabled, 2 focused, 0 otherwise), then the text, then the caret over all.
    const CRect rc = m_rcWindow;
    if (ColorAlpha(m_colorBkgnd))
        rt->FillSolidRect(rc, m_colorBkgnd);
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
    if (m_pNcSkin)
        rt->DrawSkin(m_pNcSkin, rc, IsDisabled(TRUE) ? 3 : (IsFocused() ? 2 : 0), m_byAlpha);
    const CRect rcText = TextRect();
    // The cue text shows only with no text and no composition.
    if (m_strText.IsEmpty() && m_strComp.IsEmpty()) {
        if (!m_strCue.IsEmpty()) {
            BeforePaint(rt);
            rt->SetTextColor(m_colorCue);
            rt->DrawText(m_strCue, rcText, m_uTextAlign);
            AfterPaint(rt);
        }
    } else if (m_bMultiLines) {
        BeforePaint(rt);
        // A multi-line edit draws its text, or its stars, in one call, with no selection, scroll
        // or caret.
        rt->DrawText(m_bPassword ? BuildShown().text : m_strText, rcText, m_uTextAlign);
        AfterPaint(rt);
    } else {
        BeforePaint(rt);
        const Shown shown = BuildShown();
        const int origin = LineOrigin(shown);
        const int total = ShownWidth(shown, shown.text.GetLength());
        const CRect caret = GetCaretRect();
        rt->PushClipRect(rcText);
        // The selection takes the caret's height and only shows in a focused, enabled edit whose
        // host is the active window.
        if (HasSelection() && IsFocused() && IsHostActive() && !IsDisabled(TRUE)) {
            int from = 0, to = 0;
            GetSel(&from, &to);
            rt->FillSolidRect(CRect(origin + ShownWidth(shown, ShownIndex(from)), caret.top,
                                    origin + ShownWidth(shown, ShownIndex(to)), caret.bottom),
                              kSelectionColor);
        }
        if (m_bReadOnly && !m_bPassword && !IsFocused() && total > rcText.Width()) {
            // A read-only line that does not fit shows its start and "..." until it is entered.
            rt->DrawText(
                shown.text, rcText,
                (m_uTextAlign & ~(DT_CENTER | DT_RIGHT)) | DT_SINGLELINE | DT_END_ELLIPSIS);
            rt->PopClip();
            AfterPaint(rt);
            return;  // no caret: it is not focused
        }
        // The whole line, left-aligned at its origin (the clip shows the part in sight).
        const CRect line(origin, rcText.top, std::max(rcText.right, origin + total + LineHeight()),
                         rcText.bottom);
        // Centre and right are dropped because LineOrigin already holds that offset; the rect is
        // at least the line plus one line height wide, so DrawText gets room for the whole line.
        rt->DrawText(shown.text, line, (m_uTextAlign & ~(DT_CENTER | DT_RIGHT)) | DT_SINGLELINE);
        // The composition is underlined by a one-pixel line along the caret's bottom, in the
        // current text colour.
        if (shown.compAt >= 0) {
            const int left = origin + ShownWidth(shown, shown.compAt);
            const int right = origin + ShownWidth(shown, shown.compAt + m_strComp.GetLength());
            rt->FillSolidRect(CRect(left, caret.bottom - 1, right, caret.bottom),
                              rt->GetTextColor());
        }
        rt->PopClip();
        AfterPaint(rt);
    }
    // The caret is drawn after the clip is popped, in the normal state's text colour, or opaque
    // black when that colour is fully transparent.
    if (IsCaretShown()) {
        const Color text = GetTextColor(0);
        rt->FillSolidRect(GetCaretRect(), ColorAlpha(text) ? text : 0xFF000000);
    }
}

}  // namespace SOUI
