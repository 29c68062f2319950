/*
 * A combo box built from two children created in the constructor: an SEdit for the text, and a
 * popup SListView shown below the control while it is dropped down. m_bDropped holds the open
 * state. DropDown and CloseUp show or hide the list and register it with the host window as a
 * popup, while UpdateChildrenPosition places the edit to the left of a square button area and the
 * list under the control. A selection made in the list reaches SetCurSel through the list's
 * observer, which copies the row's description into the edit; while the list is open, keys move
 * its hot item.
 */
#include "kit/scombo_view.h"

#include <algorithm>

#include "kit/render.h"
#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "kit/sskin.h"

namespace SOUI {

SComboView::SComboView() {
    auto edit = std::make_unique<SEdit>();
    edit->SetManualPos(true);
    m_pEdit = static_cast<SEdit*>(InsertChild(std::move(edit)));
    auto list = std::make_unique<SListView>();
    list->SetManualPos(true);
    // The list starts hidden, as a popup and with manual position, so only UpdateChildrenPosition
    // sizes it and only DropDown shows it.
    list->SetPopup(true);
    list->SetVisible(FALSE);
    // A frame inside which the rows lie (the liststyle may give another colour).
    list->SetAttribute(L"margin", L"1", TRUE);
    list->SetAttribute(L"colorBorder", L"#E5E5E5", TRUE);
    m_pList = static_cast<SListView*>(InsertChild(std::move(list)));
    // The observer captures this, so every selection the list reports calls back into this combo.
    m_pList->SetSelectionObserver([this](int index) { OnListSelected(index); });
    // A read-only text is part of the button: a press on it drops the list down or closes it.
    m_pEdit->subscribeEvent(EVT_LBUTTONDOWN, Subscriber([this](EventArgs*) {
                                if (!m_pEdit->IsReadOnly())
                                    return false;
                                if (m_bDropped)
                                    CloseUp();
                                else
                                    DropDown();
                                // An editable text returns false above, and the combo does nothing
                                // with that press.
                                return true;
                            }));
}

SComboView::~SComboView() = default;

bool SComboView::OnCreateChildElement(pugi::xml_node child) {
    const std::string tag = child.name();
    // Only these two child tags are taken, matched case-sensitively; any other tag returns false.
    if (tag == "liststyle") {
        m_pList->InitFromXml(child);
        return true;
    }
    if (tag == "editstyle") {
        m_pEdit->InitFromXml(child);
        return true;
    }
    return false;
}

HRESULT SComboView::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"dropHeight") == 0) {
        int n = 0;
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // dropHeight caps the height of the list's rows in pixels, not counting the frame; see
        // GetDropHeight.
        m_nDropHeight = n;
        return OnAttribute(name, value, bLoading, S_OK);
    }
    if (name.CompareNoCase(L"cueText") == 0) {
        m_pEdit->SetCueText(ResolveStringAttr(value));
        return OnAttribute(name, value, bLoading, S_OK);
    }
    if (name.CompareNoCase(L"btnSkin") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        m_pBtnSkin = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        // An unknown skin name leaves no button skin and reports S_FALSE; an empty name clears the
        // skin with S_OK.
        return OnAttribute(name, value, bLoading, m_pBtnSkin || value.IsEmpty() ? S_OK : S_FALSE);
    }
    // These two names are accepted and recorded but change nothing in this class.
    if (name.CompareNoCase(L"dropDown") == 0 || name.CompareNoCase(L"animateTime") == 0)
        return OnAttribute(name, value, bLoading, S_FALSE);
    return SWindow::SetAttributeW(name, value, bLoading);
}

int SComboView::GetDropFrame() const {
    const CRect frame = m_pList->GetWindowRect();
    // The frame is the list's window height minus its client height; before the list has a window
    // rect, 2 is assumed.
    return frame.IsRectEmpty() ? 2 : frame.Height() - m_pList->GetClientRect().Height();
}

int SComboView::GetDropHeight() const {
    // As tall as the rows (one at least, so an empty list still shows) up to "dropHeight",
    // and the frame around them.
    const long long content =
        static_cast<long long>(std::max(1, m_pList->GetItemCount())) * m_pList->GetItemHeight();
    // With 20-pixel rows and dropHeight 100, three items give 60 plus the frame, and ten items
    // stop at 100 plus the frame. The long long keeps count × height from overflowing before the
    // min is taken.
    return static_cast<int>(std::min<long long>(m_nDropHeight, content)) + GetDropFrame();
}

CRect SComboView::GetButtonRect() const {
    const CRect rc = GetClientRect();
    // A square at the right, as wide as the client is high, that never starts left of the client:
    // a 100x24 client gives x from 76 to 100.
    return CRect(std::max(rc.left, rc.right - rc.Height()), rc.top, rc.right, rc.bottom);
}

void SComboView::OnPaint(IRenderTarget* rt) {
    PaintBackground(rt);
    if (!m_pBtnSkin)
        return;
    const CRect box = GetButtonRect();
    CSize size = m_pBtnSkin->GetSkinSize();
    // The skin is centred in the button square at its own size, and shrunk to the square where it
    // has no size or is larger.
    if (size.cx <= 0 || size.cx > box.Width())
        size.cx = box.Width();
    if (size.cy <= 0 || size.cy > box.Height())
        size.cy = box.Height();
    const int left = box.left + (box.Width() - size.cx) / 2;
    const int top = box.top + (box.Height() - size.cy) / 2;
    int state = 0;
    if (IsDisabled(TRUE))
        state = 3;
    else if (m_bDropped)
        state = 2;
    else if (m_dwState & WndState_Hover)
        state = 1;
    rt->DrawSkin(m_pBtnSkin, CRect(left, top, left + size.cx, top + size.cy), state, m_byAlpha);
}

void SComboView::UpdateChildrenPosition() {
    const CRect rc = GetClientRect();
    m_pEdit->OnRelayout(CRect(rc.left, rc.top, GetButtonRect().left, rc.bottom));
    // Closed, the list keeps its greatest height, so a selection made meanwhile is scrolled
    // into view as it will show.
    const int height = m_bDropped ? GetDropHeight() : m_nDropHeight + GetDropFrame();
    // The list lies directly under the control's window rect and is exactly as wide.
    m_pList->OnRelayout(
        CRect(m_rcWindow.left, m_rcWindow.bottom, m_rcWindow.right, m_rcWindow.bottom + height));
    SWindow::UpdateChildrenPosition();
}

int SComboView::GetCurSel() const {
    return m_pList->GetSel();
}

BOOL SComboView::SetCurSel(int index) {
    // A negative index clears both the selection and the edit text and always succeeds. A
    // non-negative index needs an adapter for the row description.
    if (index < 0) {
        m_pList->SetSel(-1);
        m_pEdit->SetWindowText(L"");
        return TRUE;
    }
    ILvAdapter* adapter = m_pList->GetAdapter();
    if (!adapter)
        return FALSE;
    m_pList->SetSel(index);
    const SStringW desc = adapter->getItemDesc(index);
    m_pEdit->SetWindowText(desc.c_str());
    return TRUE;
}

// The combo's text is the edit's text, for both reading and writing.
SStringW SComboView::GetWindowText() const {
    return m_pEdit->GetWindowText();
}

void SComboView::SetWindowText(LPCWSTR text) {
    m_pEdit->SetWindowText(text);
}

void SComboView::DropDown() {
    if (m_bDropped)
        return;
    m_bDropped = true;
    // m_bCloseOnRelease is cleared on every open and close; OnListSelected is what sets it.
    m_bCloseOnRelease = false;
    // m_bDropped must be set before this relayout, so the list gets its height for the current
    // item count rather than the closed-state maximum.
    UpdateChildrenPosition();
    m_pList->SetVisible(TRUE);
    // Opens on the selection, in view.
    m_pList->SetHotItem(m_pList->GetSel());
    if (SHostWnd* host = GetHostWnd())
        host->AddPopup(m_pList);
}

void SComboView::CloseUp() {
    if (!m_bDropped)
        return;
    m_bDropped = false;
    m_bCloseOnRelease = false;
    // Clearing the hot item makes the next open start again from the selection.
    m_pList->SetHotItem(-1);
    m_pList->SetVisible(FALSE);
    if (SHostWnd* host = GetHostWnd())
        host->RemovePopup(m_pList);
}

void SComboView::OnLButtonDown(CPoint pt) {
    // The base handling runs first; after that, every press on the combo toggles the list.
    SWindow::OnLButtonDown(pt);
    if (m_bDropped)
        CloseUp();
    else
        DropDown();
}

bool SComboView::DropDownKey(UINT vk, UINT mods) {
    // Only handles keys while the list is dropped and no modifiers are held; false leaves the key
    // to others.
    if (!m_bDropped || mods != 0)
        return false;
    const int count = m_pList->GetItemCount();
    const int hot = m_pList->GetHotItem();
    // A page is the number of whole rows that fit in the list's client area, at least 1.
    const int page = std::max(1, m_pList->GetClientRect().Height() / m_pList->GetItemHeight());
    int next = hot;
    switch (vk) {
        case VK_UP:
            next = hot < 0 ? 0 : hot - 1;
            break;
        case VK_DOWN:
            next = hot + 1;
            break;
        case VK_PRIOR:
            // With no hot item (-1), both Up and Down land on 0. With 10 rows, hot item 8 and a
            // page of 5, PageDown lands on 9 after clamping.
            next = hot < 0 ? 0 : hot - page;
            break;
        case VK_NEXT:
            next = hot + page;
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        case VK_RETURN:
            PickHotRow();
            return true;
        case VK_ESCAPE:
            CloseUp();
            return true;
        default:
            return false;
    }
    // With an empty list the key is still consumed, but nothing moves.
    if (count > 0)
        m_pList->SetHotItem(std::max(0, std::min(count - 1, next)));
    return true;
}

void SComboView::PickHotRow() {
    const int hot = m_pList->GetHotItem();
    SItemPanel* panel = hot >= 0 ? m_pList->GetItemPanel(hot) : nullptr;
    SHostWnd* host = GetHostWnd();
    // If there is no hot row, no panel for it or no host window, the list simply closes.
    if (!panel || !host) {
        CloseUp();
        return;
    }
    // The same as a click on the row, so the row's own handlers see it.
    m_pList->EnsureVisible(hot);
    // Scrolling the row into view first lets the press and release sent at its centre land on the
    // row itself.
    const CPoint at = panel->GetWindowRect().CenterPoint();
    const LPARAM lp = MAKELPARAM(at.x, at.y);
    host->SendMessage(WM_LBUTTONDOWN, 0, lp);
    host->SendMessage(WM_LBUTTONUP, 0, lp);
    // A row whose handler kept the press (bubbleUp cleared) leaves it open.
}

void SComboView::OnListSelected(int index) {
    SetCurSel(index);
    // Runs for every selection the list reports: the edit text follows the row first, and then
    // m_bCloseOnRelease is set.
    m_bCloseOnRelease = true;
}

}  // namespace SOUI
