/*
 * Implements a tab control whose pages are STabPage children, with a header strip of tabs drawn by
 * the control itself. Pages come from "page" XML elements or from InsertItem, and m_pages keeps
 * them in order beside the general child list. Exactly the current page is visible whenever pages
 * exist, and OnInitFinished enforces that after XML loading. Pages fill the area left beside the
 * headers, and clicking a header selects it and fires EventTabSelChanged.
 */
#include "kit/stab_ctrl.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "platform/text.h"

namespace SOUI {

HRESULT STabPage::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"title") == 0) {
        m_strTitle = ResolveStringAttr(value);
        return OnAttribute(name, value, bLoading, S_OK);
    }
    if (name.CompareNoCase(L"iconIndex") == 0) {
        int n = 0;
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_iIcon = n;
        return OnAttribute(name, value, bLoading, S_OK);
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

// Out-of-range indices give null rather than failing.
STabPage* STabCtrl::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

STabPage* STabCtrl::InsertItem(const SStringW& title) {
    auto page = std::make_unique<STabPage>();
    page->SetTitle(title);
    page->SetManualPos(true);
    // The child list takes ownership, and m_pages keeps only a raw pointer to the same page.
    auto* raw = static_cast<STabPage*>(InsertChild(std::move(page)));
    m_pages.push_back(raw);
    // The first inserted page becomes current when none is selected, and a new page is visible
    // only if it is that one.
    if (m_nCurrentPage < 0)
        m_nCurrentPage = 0;
    raw->SetVisible(GetItemCount() - 1 == m_nCurrentPage);
    UpdateChildrenPosition();
    return raw;
}

bool STabCtrl::OnCreateChildElement(pugi::xml_node child) {
    if (std::string(child.name()) != "page")
        return false;
    auto page = std::make_unique<STabPage>();
    page->SetManualPos(true);
    auto* raw = static_cast<STabPage*>(InsertChild(std::move(page)));
    m_pages.push_back(raw);
    // Visibility is not set here; OnInitFinished settles it after all pages exist.
    raw->InitFromXml(child);
    return true;
}

void STabCtrl::OnInitFinished(pugi::xml_node) {
    if (m_pages.empty())
        m_nCurrentPage = -1;
    else
        m_nCurrentPage = std::clamp(m_nCurrentPage, 0, GetItemCount() - 1);
    for (int i = 0; i < GetItemCount(); ++i)
        m_pages[static_cast<size_t>(i)]->SetVisible(i == m_nCurrentPage);
}

BOOL STabCtrl::SetCurSel(int index) {
    if (index < 0 || index >= GetItemCount())
        return FALSE;
    // Reselecting the current page fires no event.
    if (index == m_nCurrentPage)
        return TRUE;
    const int old = m_nCurrentPage;
    m_nCurrentPage = index;
    for (int i = 0; i < GetItemCount(); ++i)
        m_pages[static_cast<size_t>(i)]->SetVisible(i == index);
    Invalidate();
    EventTabSelChanged evt(this);
    evt.uOldSel = old;
    evt.uNewSel = index;
    FireEvent(evt);
    return TRUE;
}

CRect STabCtrl::GetPagesRect() const {
    CRect rc = GetClientRect();
    // The header strip is removed only when tabHeight is positive. Vertical tabs take tabWidth
    // from the left, and horizontal tabs take tabHeight from the top.
    if (m_nTabHeight > 0) {
        if (m_bVerticalTabs)
            rc.left += m_nTabWidth;
        else
            rc.top += m_nTabHeight;
    }
    return rc;
}

void STabCtrl::UpdateChildrenPosition() {
    const CRect pages = GetPagesRect();
    for (STabPage* page : m_pages) {
        // Pages are placed at the pages rectangle directly, and then they lay out their own
        // children.
        page->OnRelayout(pages);
        page->UpdateChildrenPosition();
    }
    for (int i = 0; i < GetChildrenCount(); ++i) {
        SWindow* child = GetChild(i);
        // Children that are not pages use their normal layout.
        if (std::find(m_pages.begin(), m_pages.end(), child) == m_pages.end())
            child->UpdateLayout();
    }
}

bool STabCtrl::GetItemRect(int index, CRect& rc) const {
    if (m_nTabHeight <= 0 || index < 0 || index >= GetItemCount())
        return false;
    const CRect client = GetClientRect();
    if (m_bVerticalTabs) {
        // Vertical tabs stack downward, each tabHeight high and tabWidth wide.
        rc = CRect(client.left, client.top + index * m_nTabHeight, client.left + m_nTabWidth,
                   client.top + (index + 1) * m_nTabHeight);
    } else {
        // Without a fixed tabWidth, horizontal tabs share the client width evenly: a width of 300
        // with four tabs gives 75 each, so tab 2 spans 150..225.
        const int w = m_nTabWidth > 0 ? m_nTabWidth : client.Width() / std::max(1, GetItemCount());
        rc = CRect(client.left + index * w, client.top, client.left + (index + 1) * w,
                   client.top + m_nTabHeight);
    }
    return true;
}

int STabCtrl::HitHeader(CPoint pt) const {
    CRect rc;
    // Returns the first tab containing the point, or -1 for none.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemRect(i, rc) && rc.PtInRect(pt))
            return i;
    return -1;
}

void STabCtrl::OnLButtonDown(CPoint pt) {
    SWindow::OnLButtonDown(pt);
    const int hit = HitHeader(pt);
    if (hit >= 0)
        SetCurSel(hit);
}

void STabCtrl::OnMouseMove(CPoint pt) {
    SWindow::OnMouseMove(pt);
    const int hover = HitHeader(pt);
    if (hover != m_nHoverTabItem) {
        m_nHoverTabItem = hover;
        Invalidate();
    }
}

void STabCtrl::OnMouseLeave() {
    SWindow::OnMouseLeave();
    if (m_nHoverTabItem != -1) {
        m_nHoverTabItem = -1;
        Invalidate();
    }
}

void STabCtrl::DrawItem(IRenderTarget* rt, const CRect& rc, int index, DWORD state) {
    if (m_pSkinTab)
        rt->DrawSkin(m_pSkinTab, rc, static_cast<int>(state), m_byAlpha);
    const STabPage* page = GetItem(index);
    if (m_pSkinIcon) {
        // A page's own icon index is used when it is set (zero or more), and the tab index is used
        // otherwise.
        const int icon = page && page->GetIconIndex() >= 0 ? page->GetIconIndex() : index;
        const CSize sz = m_pSkinIcon->GetSkinSize();
        const CRect rcIcon(rc.left + m_ptIcon.x, rc.top + m_ptIcon.y, rc.left + m_ptIcon.x + sz.cx,
                           rc.top + m_ptIcon.y + sz.cy);
        // Icon frames are grouped by state: with three tabs, icon 1 in hover state 1 uses frame
        // 1+3*1 = 4.
        rt->DrawSkin(m_pSkinIcon, rcIcon, icon + GetItemCount() * static_cast<int>(state),
                     m_byAlpha);
    }
    if (page && !page->GetTitle().IsEmpty()) {
        CRect rcText = rc;
        UINT align = m_uTextAlign;
        // The title goes at the given offset with left/top alignment only when both text-x and
        // text-y are non-negative; otherwise it is centered.
        if (m_ptText.x >= 0 && m_ptText.y >= 0) {
            rcText.left += m_ptText.x;
            rcText.top += m_ptText.y;
            align = DT_LEFT | DT_TOP | DT_SINGLELINE;
        } else {
            align = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        }
        // Text is drawn between BeforePaint and AfterPaint.
        BeforePaint(rt);
        rt->DrawText(page->GetTitle(), rcText, align);
        AfterPaint(rt);
    }
}

void STabCtrl::OnPaint(IRenderTarget* rt) {
    if (ColorAlpha(m_colorBkgnd))
        rt->FillSolidRect(m_rcWindow, m_colorBkgnd);
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, m_rcWindow, 0, m_byAlpha);
    CRect rc;
    for (int i = 0; i < GetItemCount(); ++i) {
        // Headers stop when GetItemRect fails, which with tabHeight of 0 or less means no headers
        // at all.
        if (!GetItemRect(i, rc))
            break;
        // The skin state is 2 for the selected tab, 1 for the hovered tab and 0 otherwise;
        // selection wins over hover.
        const DWORD state = i == m_nCurrentPage ? 2 : (i == m_nHoverTabItem ? 1 : 0);
        DrawItem(rt, rc, i, state);
        if (m_pSkinTabInter && i + 1 < GetItemCount()) {
            const CSize sz = m_pSkinTabInter->GetSkinSize();
            // A separator follows each tab except the last, below the tab for vertical tabs and to
            // its right otherwise.
            const CRect sep = m_bVerticalTabs
                                  ? CRect(rc.left, rc.bottom, rc.right, rc.bottom + sz.cy)
                                  : CRect(rc.right, rc.top, rc.right + sz.cx, rc.bottom);
            rt->DrawSkin(m_pSkinTabInter, sep, 0, m_byAlpha);
        }
    }
    if (m_pSkinFrame)
        rt->DrawSkin(m_pSkinFrame, GetPagesRect(), 0, m_byAlpha);
}

HRESULT STabCtrl::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int n = 0;
    auto is = [&name](const wchar_t* what) { return name.CompareNoCase(what) == 0; };
    SApplication* app = SApplication::getSingletonPtr();
    auto skin = [&]() { return app && !value.IsEmpty() ? app->GetSkin(value) : nullptr; };
    if (is(L"curSel")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // While loading, curSel is stored raw and clamped later by OnInitFinished. Afterwards it
        // goes through SetCurSel, which ignores out-of-range values.
        if (bLoading)
            m_nCurrentPage = n;
        else
            SetCurSel(n);
    } else if (is(L"tabHeight") || is(L"tabWidth") || is(L"icon-x") || is(L"icon-y") ||
               is(L"text-x") || is(L"text-y")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        if (is(L"tabHeight"))
            m_nTabHeight = n;
        else if (is(L"tabWidth"))
            m_nTabWidth = n;
        else if (is(L"icon-x"))
            m_ptIcon.x = n;
        else if (is(L"icon-y"))
            m_ptIcon.y = n;
        else if (is(L"text-x"))
            m_ptText.x = n;
        else
            m_ptText.y = n;
        // Geometry changes relayout the pages at once except during loading.
        if (!bLoading)
            UpdateChildrenPosition();
    } else if (is(L"tabPos") || is(L"tabAlign")) {
        // Only "left" gives vertical tabs; any other value gives horizontal ones.
        m_bVerticalTabs = value.CompareNoCase(L"left") == 0;
    } else if (is(L"tabSkin")) {
        m_pSkinTab = skin();
    } else if (is(L"iconSkin")) {
        m_pSkinIcon = skin();
    } else if (is(L"tabInterSkin")) {
        m_pSkinTabInter = skin();
    } else if (is(L"frameSkin")) {
        m_pSkinFrame = skin();
    } else if (is(L"animateSteps") || is(L"tabInterSize")) {
        // These two attributes are accepted but not stored.
        return OnAttribute(name, value, bLoading, S_FALSE);
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

}  // namespace SOUI
