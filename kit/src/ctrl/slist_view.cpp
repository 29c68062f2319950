/*
 * A scrolling list that shows one fixed-height panel per row, filled by an adapter from an XML
 * template. The adapter gives the row count and fills a panel through getView. BindRow makes
 * panels on demand, one per row index, and rows that scroll out are hidden and marked unbound.
 * BindAll rebuilds everything after a data change or SetAdapter, while BindShown binds rows that
 * come into sight after scrolling or layout. m_bBinding and m_bRebindAgain keep bindings from
 * nesting: a rebuild asked for during one runs again after it.
 */
#include "kit/slist_view.h"

#include <algorithm>

#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

// --- item panel ---

void SItemPanel::OnPaint(IRenderTarget* rt) {
    // Only a panel inside an SListView paints a row background. The row counts as hovered when the
    // host's hover window is this panel or any window inside it.
    if (auto* list = dynamic_cast<SListView*>(m_pParent)) {
        SHostWnd* host = GetHostWnd();
        bool hover = false;
        for (SWindow* w = host ? host->GetHoverWnd() : nullptr; w; w = w->GetParent())
            if (w == this)
                hover = true;
        // While keys move a hot row, it alone shows as selected.
        const int shownSel = list->GetHotItem() >= 0 ? list->GetHotItem() : list->GetSel();
        const Color bk = list->GetItemBkgnd(shownSel == m_iItem, hover);
        if (ColorAlpha(bk))
            rt->FillSolidRect(m_rcWindow, bk);
    }
    SWindow::OnPaint(rt);
}

HRESULT SItemPanel::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // The template node carries these for the list, which reads them in OnCreateChildElement; the
    // panel returns S_FALSE for them rather than passing them to SWindow.
    if (name.CompareNoCase(L"itemHeight") == 0 || name.CompareNoCase(L"colorHover") == 0 ||
        name.CompareNoCase(L"colorSelected") == 0)
        return S_FALSE;
    return SWindow::SetAttributeW(name, value, bLoading);
}

// --- itemex ---

void SItemEx::SetSelected(bool selected, BOOL update) {
    // Selection is the WndState_Check state bit.
    ModifyState(selected ? WndState_Check : 0, selected ? 0 : WndState_Check, update);
}

Color SItemEx::GetChildTextColor() const {
    // A zero colour means unset. The selected colour wins when set, then the hover colour (index
    // 1) when this item or a window inside it is hovered; otherwise 0 is returned.
    if (IsSelected() && m_colorTextSelect)
        return m_colorTextSelect;
    if (m_bColorTextSet[1]) {
        SHostWnd* host = GetHostWnd();
        for (SWindow* w = host ? host->GetHoverWnd() : nullptr; w; w = w->GetParent())
            if (w == this)
                return m_colorText[1];
    }
    return 0;
}

// --- list view ---

SListView::SListView() {
    m_bFocusable = true;
}

SListView::~SListView() {
    // Unregisters so the adapter keeps no observer for a destroyed list.
    if (m_adapter)
        m_adapter->unregisterDataSetObserver(this);
}

bool SListView::OnCreateChildElement(pugi::xml_node child) {
    // Only a <template> child is taken; false leaves other children unhandled. A new template
    // replaces the old one, and its itemHeight (positive only), colorHover and colorSelected set
    // the list's values; an attribute that fails to parse leaves the value as it was.
    if (std::string(child.name()) != "template")
        return false;
    m_template.reset();
    m_template.append_copy(child);
    int n = 0;
    if (ParseIntAttr(Wide(child.attribute("itemHeight").value()), &n) && n > 0)
        m_nItemHeight = n;
    Color c = 0;
    if (ParseColorAttr(Wide(child.attribute("colorHover").value()), &c))
        m_colorItemHover = c;
    if (ParseColorAttr(Wide(child.attribute("colorSelected").value()), &c))
        m_colorItemSel = c;
    return true;
}

HRESULT SListView::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int n = 0;
    Color c = 0;
    // itemHeight must be positive, since the row maths divide by it; colorHover and colorSelected
    // are the same names the template uses.
    if (name.CompareNoCase(L"itemHeight") == 0) {
        if (!ParseIntAttr(value, &n) || n <= 0)
            return E_INVALIDARG;
        m_nItemHeight = n;
    } else if (name.CompareNoCase(L"colorItemHover") == 0 ||
               name.CompareNoCase(L"colorHover") == 0) {
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorItemHover = c;
    } else if (name.CompareNoCase(L"colorItemSel") == 0 ||
               name.CompareNoCase(L"colorSelected") == 0) {
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorItemSel = c;
    } else if (name.CompareNoCase(L"colorBorder") == 0) {
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorBorder = c;
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

BOOL SListView::SetAdapter(ILvAdapter* adapter) {
    // The old adapter stops notifying this list; selection, hot row and scroll start over and the
    // rows are rebound. A null adapter gives an empty list.
    if (m_adapter)
        m_adapter->unregisterDataSetObserver(this);
    m_adapter = SAutoRefPtr<ILvAdapter>(adapter);
    m_iSel = -1;
    m_iHot = -1;
    m_nScrollPos = 0;
    if (m_adapter)
        m_adapter->registerDataSetObserver(this);
    BindAll();
    return TRUE;
}

void SListView::SetSel(int index, BOOL notify) {
    // Indexes below -1 become -1, meaning no selection; higher ones are stored as given, and
    // EnsureVisible ignores those out of range. The observer hears only when notify is set.
    m_iSel = index < -1 ? -1 : index;
    EnsureVisible(m_iSel);
    Invalidate();
    if (notify && m_selObserver)
        m_selObserver(m_iSel);
}

SItemPanel* SListView::GetItemPanel(int position) {
    // Null for rows outside the count. An unbound row is bound first, unless a binding is already
    // running; then the panel is returned as it stands, or null if it was never made.
    if (position < 0 || position >= m_nCount)
        return nullptr;
    // Asked from inside a binding: the panel as it is.
    if (!m_bBinding && !IsItemBound(position)) {
        m_bBinding = true;
        BindRow(position);
        m_bBinding = false;
        // If the adapter asked for a rebuild during getView, BindAll runs it, the row may be gone,
        // and the row is bound again if the rebuild left it out of sight.
        if (m_bRebindAgain) {
            // The adapter changed its data while the row was bound.
            BindAll();
            if (position >= m_nCount)
                return nullptr;
            if (!IsItemBound(position)) {
                m_bBinding = true;
                BindRow(position);
                m_bBinding = false;
                m_bRebindAgain = false;
            }
        }
    }
    return static_cast<size_t>(position) < m_panels.size() ? m_panels[static_cast<size_t>(position)]
                                                           : nullptr;
}

bool SListView::IsItemBound(int position) const {
    return position >= 0 && position < m_nCount && static_cast<size_t>(position) < m_bound.size() &&
           m_bound[static_cast<size_t>(position)];
}

// Adapter notices: any data change rebuilds the bound rows.
void SListView::onChanged() {
    BindAll();
}

void SListView::onInvalidated() {
    BindAll();
}

int SListView::GetFirstVisibleRow() const {
    // SetAttributeW and OnCreateChildElement only store positive row heights; the first row is
    // capped at the count.
    return std::min(m_nCount, m_nScrollPos / m_nItemHeight);
}

int SListView::EndVisibleRow() const {
    const int height = GetClientRect().Height();
    if (height <= 0)
        return GetFirstVisibleRow();
    // The end is exclusive and rounds up, so a partly shown last row counts; 64-bit arithmetic
    // keeps the sum from overflowing. Example: scroll 30, height 100, rows 20 high: (30 + 100 +
    // 19) / 20 = 7 and the first row is 1, so rows 1 to 6 are in sight.
    const long long end =
        (static_cast<long long>(m_nScrollPos) + height + m_nItemHeight - 1) / m_nItemHeight;
    return static_cast<int>(std::min<long long>(m_nCount, end));
}

int SListView::GetVisibleRowCount() const {
    return EndVisibleRow() - GetFirstVisibleRow();
}

int SListView::GetMaxScrollPos() const {
    return m_bar.MaxPos();
}

void SListView::UpdateBar() {
    // The content height is capped at 0x3FFFFFFF to fit the bar's int.
    const long long content = static_cast<long long>(m_nCount) * m_nItemHeight;
    const CRect client = GetClientRect();
    m_bar.SetGeometry(client, static_cast<int>(std::min<long long>(content, 0x3FFFFFFF)),
                      m_nScrollPos);
    // The scroll is clamped into the bar's new range, so a shrunk list does not stay scrolled past
    // its end.
    m_nScrollPos = std::max(0, std::min(m_nScrollPos, m_bar.MaxPos()));
}

void SListView::PlacePanel(int position) {
    const CRect content = m_bar.GetContentRect();
    // The row index times the row height, shifted up by the scroll, inside the bar's content rect;
    // the panel must already exist.
    const int top = content.top + position * m_nItemHeight - m_nScrollPos;
    m_panels[static_cast<size_t>(position)]->OnRelayout(
        CRect(content.left, top, content.right, top + m_nItemHeight));
}

void SListView::SetScrollPos(int pos) {
    // Clamped into range; an unchanged position does nothing.
    pos = std::max(0, std::min(pos, m_bar.MaxPos()));
    if (pos == m_nScrollPos)
        return;
    m_nScrollPos = pos;
    UpdateBar();
    const int first = GetFirstVisibleRow();
    const int end = EndVisibleRow();
    for (size_t i = 0; i < m_panels.size(); ++i) {
        if (!m_bound[i])
            continue;
        const int row = static_cast<int>(i);
        // Rows that left sight are hidden and unbound, so BindShown refills them through getView
        // when they return.
        if (row < first || row >= end) {
            m_panels[i]->SetVisible(FALSE);
            m_bound[i] = false;
            continue;
        }
        PlacePanel(row);
        m_panels[i]->UpdateChildrenPosition();
    }
    // Inside a binding, the running binding binds the rows.
    if (!m_bBinding)
        BindShown();
    Invalidate();
}

void SListView::EnsureVisible(int position) {
    if (position < 0 || position >= m_nCount)
        return;
    const int top = position * m_nItemHeight;
    const int bottom = top + m_nItemHeight;
    const int height = GetClientRect().Height();
    // A row above the view, or a view no taller than one row, aligns the row's top; a row below
    // aligns its bottom with the view's. Example: rows 20 high, view 100, scroll 0: row 7 (140 to
    // 160) sets scroll 60.
    if (top < m_nScrollPos || height <= m_nItemHeight)
        SetScrollPos(top);
    else if (bottom > m_nScrollPos + height)
        SetScrollPos(bottom - height);
}

bool SListView::OnMouseWheel(int delta) {
    // Unhandled when the bar is hidden, so the wheel goes elsewhere.
    if (!m_bar.IsShown())
        return false;
    // Three rows a notch, as desktop lists scroll.
    SetScrollPos(m_nScrollPos - delta * 3 * m_nItemHeight / WHEEL_DELTA);
    return true;
}

void SListView::SetHotItem(int index) {
    // Out-of-range values become -1; while set, the hot row is shown as selected in place of the
    // selection.
    m_iHot = index < 0 || index >= m_nCount ? -1 : index;
    EnsureVisible(m_iHot);
    Invalidate();
}

void SListView::OnPaint(IRenderTarget* rt) {
    // The row panels paint as children first; the bar and the border go on top.
    SWindow::OnPaint(rt);
    m_bar.Paint(rt);
    if (ColorAlpha(m_colorBorder))
        rt->DrawRectangle(m_rcWindow, m_colorBorder);
}

void SListView::OnLButtonDown(CPoint pt) {
    // Presses on the bar's track go to the bar, which returns the new scroll position; other
    // presses go to the base handler.
    if (!m_bar.GetTrackRect().PtInRect(pt)) {
        SWindow::OnLButtonDown(pt);
        return;
    }
    SetScrollPos(m_bar.OnPress(pt));
    Invalidate();
}

void SListView::OnLButtonUp(CPoint pt) {
    // Ends a thumb drag and sets the thumb's hover from where the button came up.
    if (m_bar.IsDragging()) {
        m_bar.EndDrag();
        m_bar.SetHover(m_bar.GetThumbRect().PtInRect(pt) != FALSE);
        Invalidate();
        return;
    }
    SWindow::OnLButtonUp(pt);
}

void SListView::OnMouseMove(CPoint pt) {
    // During a drag the bar maps the mouse to a scroll position and no other handling runs.
    if (m_bar.IsDragging()) {
        SetScrollPos(m_bar.OnDrag(pt));
        return;
    }
    SWindow::OnMouseMove(pt);
    const bool hover = m_bar.GetThumbRect().PtInRect(pt) != FALSE;
    // Repaints only when the thumb's hover changes.
    if (hover != m_bar.IsHover()) {
        m_bar.SetHover(hover);
        Invalidate();
    }
}

void SListView::OnMouseLeave() {
    SWindow::OnMouseLeave();
    // Leaving clears the thumb's hover unless a drag is running.
    if (!m_bar.IsDragging() && m_bar.IsHover()) {
        m_bar.SetHover(false);
        Invalidate();
    }
}

void SListView::UpdateChildrenPosition() {
    // The bar goes first, since PlacePanel reads its content rect and the clamped scroll.
    UpdateBar();
    for (size_t i = 0; i < m_panels.size(); ++i) {
        if (!m_bound[i])
            continue;
        PlacePanel(static_cast<int>(i));
        m_panels[i]->UpdateChildrenPosition();
    }
    // Laid out for the first time, or taller: more rows show.
    if (!m_bBinding)
        BindShown();
}

void SListView::BindRow(int position) {
    // Panels are made on demand up to position, one per row index, each starting hidden and
    // manually placed; a panel always serves the same row index.
    while (m_panels.size() <= static_cast<size_t>(position)) {
        auto panel = std::make_unique<SItemPanel>();
        panel->SetManualPos(true);
        panel->SetVisible(FALSE);
        m_panels.push_back(static_cast<SItemPanel*>(InsertChild(std::move(panel))));
        m_bound.push_back(false);
    }
    SItemPanel* panel = m_panels[static_cast<size_t>(position)];
    m_bound[static_cast<size_t>(position)] = true;
    panel->SetItemIndex(position);
    panel->SetVisible(TRUE);
    // The panel is placed before getView, so the adapter fills a panel already sized to its row;
    // its children are laid out afterwards.
    PlacePanel(position);
    // Needs an adapter; rows reach here only below m_nCount, which is 0 without one.
    m_adapter->getView(position, panel, m_template.first_child());
    panel->UpdateChildrenPosition();
}

void SListView::BindAll() {
    if (m_bBinding) {
        m_bRebindAgain = true;  // asked again from inside a binding: once more after it
        return;
    }
    m_bBinding = true;
    // Repeats while the adapter asked for a rebuild during getView. Negative counts become 0, and
    // a hot row past the new end is dropped; the selection is kept.
    do {
        m_bRebindAgain = false;
        m_nCount = m_adapter ? std::max(0, m_adapter->getCount()) : 0;
        if (m_iHot >= m_nCount)
            m_iHot = -1;
        UpdateBar();
        // Every panel is hidden and unbound, then only the rows in sight are bound again.
        for (size_t i = 0; i < m_panels.size(); ++i) {
            if (m_panels[i]->IsVisible(FALSE))
                m_panels[i]->SetVisible(FALSE);
            m_bound[i] = false;
        }
        const int end = EndVisibleRow();
        for (int i = GetFirstVisibleRow(); i < end; ++i)
            BindRow(i);
    } while (m_bRebindAgain);
    m_bBinding = false;
    Invalidate();
}

void SListView::BindShown() {
    const int end = EndVisibleRow();
    int first = GetFirstVisibleRow();
    // Skips leading rows already bound; when every row in sight is bound, nothing is done.
    while (first < end && IsItemBound(first))
        ++first;
    if (first == end)
        return;
    m_bBinding = true;
    for (int i = first; i < end; ++i)
        if (!IsItemBound(i))
            BindRow(i);
    m_bBinding = false;
    // A rebuild asked for during these bindings runs here, after m_bBinding is cleared.
    if (m_bRebindAgain)
        BindAll();
    Invalidate();
}

void SListView::OnPanelPress(SItemPanel* panel, CPoint pt) {
    EventItemPanelClick evt(panel);
    evt.pt = pt;
    panel->FireEvent(evt);
    // The click event goes to the panel first; a handler that clears bubbleUp keeps the row from
    // being selected.
    if (!evt.bubbleUp)
        return;
    // The row is under the mouse already: no scrolling under the press.
    m_iSel = panel->GetItemIndex();
    Invalidate();
    if (m_selObserver)
        m_selObserver(m_iSel);
}

Color SListView::GetItemBkgnd(bool selected, bool hover) const {
    // Selected wins over hover; a zero colour counts as unset, and 0 is returned when neither
    // applies.
    if (selected && m_colorItemSel)
        return m_colorItemSel;
    if (hover && m_colorItemHover)
        return m_colorItemHover;
    return 0;
}

}  // namespace SOUI
