// Tab control: <page title="..."> children, one shown at a time.
//
// "curSel" picks the page shown at load; "tabHeight" 0 hides the headers (pages
// are switched by code). SetCurSel fires EventTabSelChanged (11001) only when
// the page changes. Headers lie along the top ("tabPos" "top", each "tabWidth"
// wide and "tabHeight" high) or down the left side ("tabPos" "left"); a press
// on a header selects its page.
#pragma once

#include <vector>

#include "kit/swindow.h"

namespace SOUI {

class STabPage : public SWindow {
    SOUI_CLASS_NAME(STabPage, SWindow, L"page")
public:
    const SStringW& GetTitle() const { return m_strTitle; }
    void SetTitle(const SStringW& title) { m_strTitle = title; }
    int GetIconIndex() const { return m_iIcon; }
    // "title", "iconIndex".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

private:
    SStringW m_strTitle;
    int m_iIcon = -1;
};

class STabCtrl : public SWindow {
    SOUI_CLASS_NAME(STabCtrl, SWindow, L"tabctrl")
public:
    int GetCurSel() const { return m_nCurrentPage; }
    // False for an index out of range.
    BOOL SetCurSel(int index);
    int GetItemCount() const { return static_cast<int>(m_pages.size()); }
    STabPage* GetItem(int index) const;
    // Adds a page at the end.
    STabPage* InsertItem(const SStringW& title);

    void OnLButtonDown(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnMouseLeave() override;
    void OnPaint(IRenderTarget* rt) override;
    void UpdateChildrenPosition() override;
    // "curSel", "tabHeight", "tabWidth", "tabPos", "tabSkin", "iconSkin",
    // "tabInterSkin", "frameSkin", "icon-x", "icon-y", "text-x", "text-y",
    // "animateSteps" (accepted).
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool OnCreateChildElement(pugi::xml_node child) override;
    void OnInitFinished(pugi::xml_node xmlNode) override;
    // The header rectangle of an item (empty when headers are hidden).
    bool GetItemRect(int index, CRect& rc) const;
    CRect GetPagesRect() const;
    // Draws one header: state 2 selected, 1 hovered, 0 other.
    virtual void DrawItem(IRenderTarget* rt, const CRect& rc, int index, DWORD state);
    int HitHeader(CPoint pt) const;

    std::vector<STabPage*> m_pages;
    int m_nCurrentPage = 0;
    int m_nHoverTabItem = -1;
    int m_nTabHeight = 0;
    int m_nTabWidth = 0;
    bool m_bVerticalTabs = false;
    ISkinObj* m_pSkinTab = nullptr;
    ISkinObj* m_pSkinIcon = nullptr;
    ISkinObj* m_pSkinTabInter = nullptr;
    ISkinObj* m_pSkinFrame = nullptr;
    CPoint m_ptIcon;
    CPoint m_ptText{-1, -1};  // -1: centred
};

}  // namespace SOUI
