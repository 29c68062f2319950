#include "kit/slist_view.h"

#include <algorithm>

#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "platform/text.h"

namespace SOUI {

namespace {
SStringW Wide(const char* utf8) {
    return SStringW(plat::Utf8ToWide(utf8 ? utf8 : ""));
}
}  // namespace

// --- item panel ---

void SItemPanel::OnPaint(IRenderTarget* rt) {
    if (auto* list = dynamic_cast<SListView*>(m_pParent)) {
        SHostWnd* host = GetHostWnd();
        bool hover = false;
        for (SWindow* w = host ? host->GetHoverWnd() : nullptr; w; w = w->GetParent())
            if (w == this)
                hover = true;
        const Color bk = list->GetItemBkgnd(list->GetSel() == m_iItem, hover);
        if (ColorAlpha(bk))
            rt->FillSolidRect(m_rcWindow, bk);
    }
    SWindow::OnPaint(rt);
}

HRESULT SItemPanel::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"itemHeight") == 0 || name.CompareNoCase(L"colorHover") == 0 ||
        name.CompareNoCase(L"colorSelected") == 0)
        return S_FALSE;
    return SWindow::SetAttributeW(name, value, bLoading);
}

// --- itemex ---

void SItemEx::SetSelected(bool selected, BOOL update) {
    ModifyState(selected ? WndState_Check : 0, selected ? 0 : WndState_Check, update);
}

Color SItemEx::GetChildTextColor() const {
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
    if (m_adapter)
        m_adapter->unregisterDataSetObserver(this);
}

bool SListView::OnCreateChildElement(pugi::xml_node child) {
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
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

BOOL SListView::SetAdapter(ILvAdapter* adapter) {
    if (m_adapter)
        m_adapter->unregisterDataSetObserver(this);
    m_adapter = SAutoRefPtr<ILvAdapter>(adapter);
    m_iSel = -1;
    if (m_adapter)
        m_adapter->registerDataSetObserver(this);
    BindAll();
    return TRUE;
}

void SListView::SetSel(int index, BOOL notify) {
    m_iSel = index < -1 ? -1 : index;
    Invalidate();
    if (notify && m_selObserver)
        m_selObserver(m_iSel);
}

SItemPanel* SListView::GetItemPanel(int position) const {
    if (position < 0 || position >= m_nBound)
        return nullptr;
    return m_panels[static_cast<size_t>(position)];
}

void SListView::onChanged() {
    BindAll();
}

void SListView::onInvalidated() {
    BindAll();
}

void SListView::PlacePanels() {
    const CRect client = GetClientRect();
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const int top = client.top + static_cast<int>(i) * m_nItemHeight;
        m_panels[i]->OnRelayout(CRect(client.left, top, client.right, top + m_nItemHeight));
    }
}

void SListView::UpdateChildrenPosition() {
    PlacePanels();
    for (SItemPanel* panel : m_panels)
        panel->UpdateChildrenPosition();
}

void SListView::BindAll() {
    if (m_bBinding) {
        m_bRebindAgain = true;  // asked again from inside a binding: once more after it
        return;
    }
    m_bBinding = true;
    do {
        m_bRebindAgain = false;
        const int count = m_adapter ? std::max(0, m_adapter->getCount()) : 0;
        while (static_cast<int>(m_panels.size()) < count) {
            auto panel = std::make_unique<SItemPanel>();
            panel->SetManualPos(true);
            m_panels.push_back(static_cast<SItemPanel*>(InsertChild(std::move(panel))));
        }
        m_nBound = count;
        PlacePanels();
        const pugi::xml_node tmpl = m_template.first_child();
        for (int i = 0; i < static_cast<int>(m_panels.size()); ++i) {
            SItemPanel* panel = m_panels[static_cast<size_t>(i)];
            if (i >= count) {
                panel->SetVisible(FALSE);
                continue;
            }
            panel->SetItemIndex(i);
            panel->SetVisible(TRUE);
            m_adapter->getView(i, panel, tmpl);
            panel->UpdateChildrenPosition();
        }
    } while (m_bRebindAgain);
    m_bBinding = false;
    Invalidate();
}

void SListView::OnPanelPress(SItemPanel* panel, CPoint pt) {
    EventItemPanelClick evt(panel);
    evt.pt = pt;
    panel->FireEvent(evt);
    if (evt.bubbleUp)
        SetSel(panel->GetItemIndex(), TRUE);
}

Color SListView::GetItemBkgnd(bool selected, bool hover) const {
    if (selected && m_colorItemSel)
        return m_colorItemSel;
    if (hover && m_colorItemHover)
        return m_colorItemHover;
    return 0;
}

}  // namespace SOUI
