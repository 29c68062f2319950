// Lists over adapters.
//
// An adapter (SAdapterBase) feeds rows: getCount, getView(position, row panel,
// row template) and getItemDesc. It is reference counted: SetAdapter takes a
// reference, so the creator releases its own afterwards. Every
// notifyDataSetChanged makes the list ask for the count and bind again the rows
// in view; another row is bound when it is asked for (GetItemPanel) or scrolled
// into view. Row panels are reused, never destroyed while the list lives, so a
// row's own event handler may change the data.
//
// Rows taller than the list scroll: by the wheel, by a thin bar at the right
// edge (shown only while rows overflow; the rows are narrowed by its width),
// and, in a drop-down, by the keys the combo passes on. A row selected by code
// is scrolled into view.
//
// A press on a row fires EventItemPanelClick (10007) from the row panel; when
// no handler cleared bubbleUp the list selects the row. Commands of controls
// inside a row fire on release (after the selection) and reach the host's event
// map as EventOfPanel.
#pragma once

#include <functional>
#include <vector>

#include <pugixml.hpp>

#include "kit/sref.h"
#include "kit/sscroll_bar.h"
#include "kit/swindow.h"

namespace SOUI {

class ILvDataSetObserver {
public:
    virtual ~ILvDataSetObserver() = default;
    virtual void onChanged() = 0;
    virtual void onInvalidated() = 0;
};

class ILvAdapter : public IObjRef {
public:
    virtual void registerDataSetObserver(ILvDataSetObserver* observer) = 0;
    virtual void unregisterDataSetObserver(ILvDataSetObserver* observer) = 0;
    virtual int getCount() = 0;
    virtual void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) = 0;
    virtual int getItemViewType(int position) = 0;
    virtual int getViewTypeCount() = 0;
    virtual SStringW getItemDesc(int position) = 0;
};

template <class T>
class LvAdatperImpl : public T {
public:
    ~LvAdatperImpl() override { m_observers.clear(); }

    void registerDataSetObserver(ILvDataSetObserver* observer) override {
        for (auto* o : m_observers)
            if (o == observer)
                return;
        m_observers.push_back(observer);
    }
    void unregisterDataSetObserver(ILvDataSetObserver* observer) override {
        for (size_t i = 0; i < m_observers.size(); ++i)
            if (m_observers[i] == observer) {
                m_observers.erase(m_observers.begin() + static_cast<long>(i));
                return;
            }
    }
    // Tells every observer (the lists) that the data changed.
    void notifyDataSetChanged() {
        const auto observers = m_observers;
        for (auto* o : observers)
            if (IsObserver(o))
                o->onChanged();
    }
    void notifyDataSetInvalidated() {
        const auto observers = m_observers;
        for (auto* o : observers)
            if (IsObserver(o))
                o->onInvalidated();
    }
    int getItemViewType(int) override { return 0; }
    int getViewTypeCount() override { return 1; }
    SStringW getItemDesc(int) override { return SStringW(); }

private:
    bool IsObserver(ILvDataSetObserver* observer) const {
        for (auto* o : m_observers)
            if (o == observer)
                return true;
        return false;
    }
    std::vector<ILvDataSetObserver*> m_observers;
};

class SAdapterBase : public TObjRefImpl<LvAdatperImpl<ILvAdapter>> {};

// The window that hosts one row.
class SItemPanel : public SWindow {
    SOUI_CLASS_NAME(SItemPanel, SWindow, L"itempanel")
public:
    int GetItemIndex() const { return m_iItem; }
    void SetItemIndex(int index) { m_iItem = index; }
    void OnPaint(IRenderTarget* rt) override;
    // The row template's own attributes ("itemHeight", "colorHover",
    // "colorSelected") belong to the list: accepted here without effect.
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool IsSearchBoundary() const override { return true; }

private:
    int m_iItem = -1;
};

// A row container: its texts take "colorTextSelect" while it is selected and
// "colorTextHover" while the mouse is over it; a click fires the command.
class SItemEx : public SWindow {
    SOUI_CLASS_NAME(SItemEx, SWindow, L"itemex")
public:
    void SetSelected(bool selected, BOOL update = TRUE);
    bool IsSelected() const { return IsChecked() != FALSE; }
    Color GetChildTextColor() const override;

protected:
    bool FiresCommandOnClick() const override { return true; }
};

class SListView : public SWindow, public ILvDataSetObserver {
    SOUI_CLASS_NAME(SListView, SWindow, L"listview")
public:
    SListView();
    ~SListView() override;

    // Takes a reference to the adapter and binds its rows; the old adapter is
    // released.
    BOOL SetAdapter(ILvAdapter* adapter);
    ILvAdapter* GetAdapter() const { return m_adapter.get(); }
    int GetSel() const { return m_iSel; }
    // Selects a row (-1: none); notify tells the selection observer.
    void SetSel(int index, BOOL notify = FALSE);
    // Rows of the adapter at the last data change.
    int GetItemCount() const { return m_nCount; }
    // The panel of a row, bound first if it is not yet (null: no such row).
    SItemPanel* GetItemPanel(int position);
    // Whether the row's panel holds its data of the last change.
    bool IsItemBound(int position) const;
    int GetItemHeight() const { return m_nItemHeight; }
    pugi::xml_node GetTemplate() const { return m_template.first_child(); }

    void onChanged() override;
    void onInvalidated() override;

    // A press inside a row panel (called by the host).
    void OnPanelPress(SItemPanel* panel, CPoint pt);
    // For the combo: told of selections made by a press.
    void SetSelectionObserver(std::function<void(int)> observer) {
        m_selObserver = std::move(observer);
    }
    Color GetItemBkgnd(bool selected, bool hover) const;
    void SetPopup(bool popup) { m_bPopup = popup; }

    // --- scrolling ---
    // The offset (in pixels) of the view's top in the rows.
    int GetScrollPos() const { return m_nScrollPos; }
    // Scrolls to the offset (clamped to the rows) and binds the rows that come
    // into view; those that leave it are hidden and bound afresh when back.
    void SetScrollPos(int pos);
    int GetMaxScrollPos() const;
    // Scrolls the least that shows the whole row.
    void EnsureVisible(int position);
    // The first row in view (in part) and the number of rows in view.
    int GetFirstVisibleRow() const;
    int GetVisibleRowCount() const;
    // The wheel: delta in WHEEL_DELTA units, positive scrolls up. True when
    // the list scrolled or could scroll.
    bool OnMouseWheel(int delta);
    const SVScrollBar& GetScrollBar() const { return m_bar; }
    // The row keys move to in a drop-down; while there is one, it is drawn as
    // the selected row (-1: none, the selection is).
    int GetHotItem() const { return m_iHot; }
    void SetHotItem(int index);

    void OnPaint(IRenderTarget* rt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnMouseLeave() override;

    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool OnCreateChildElement(pugi::xml_node child) override;
    bool IsPopup() const override { return m_bPopup; }
    void UpdateChildrenPosition() override;
    // Asks for the count again and binds the rows in view afresh.
    void BindAll();
    // Binds the rows in view that are not bound yet.
    void BindShown();
    // Binds one row into its panel (made when missing).
    void BindRow(int position);
    // One past the last row in view (in part).
    int EndVisibleRow() const;
    void PlacePanel(int position);
    // Gives the bar the current geometry (after a count, size or offset change).
    void UpdateBar();

    SAutoRefPtr<ILvAdapter> m_adapter;
    pugi::xml_document m_template;
    int m_nItemHeight = 20;
    int m_iSel = -1;
    int m_iHot = -1;
    int m_nCount = 0;
    int m_nScrollPos = 0;
    SVScrollBar m_bar;
    std::vector<SItemPanel*> m_panels;  // the panel of row i, made when first bound
    std::vector<bool> m_bound;          // per panel: holds its row of the last change
    Color m_colorItemHover = 0;
    Color m_colorItemSel = 0;
    Color m_colorBorder = 0;  // "colorBorder": a 1 px frame on the window's edge
    std::function<void(int)> m_selObserver;
    bool m_bPopup = false;
    bool m_bBinding = false;
    bool m_bRebindAgain = false;
};

}  // namespace SOUI
