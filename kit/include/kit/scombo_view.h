// Combo view: an edit part and a drop-down list view that exists from the
// start (GetListView()->SetAdapter works before any drop-down).
//
// SetCurSel(i) selects row i and puts the adapter's getItemDesc(i) into the
// edit; -1 clears the selection and the edit. A row pressed in the drop-down
// becomes the selection the same way; the drop-down closes on the release. A
// press on a read-only edit part drops down as a press on the arrow does.
// While dropped down, the host passes keys to DropDownKey: up and down move
// the hot row, page up/down, home and end move by a page or to an end, Enter
// picks the hot row as a click on it would, Escape closes.
// "btnSkin" is the drop-down arrow, drawn at its own size in the middle of the
// square at the right end (states: normal, hover, dropped, disabled).
// The drop-down is as tall as its rows up to "dropHeight", then scrolls; it has a 1 px
// frame ("colorBorder" of the liststyle, #E5E5E5 unless given) and the host draws a soft
// shadow under it.
//   <comboview name="cbx" dropHeight="200" btnSkin="skin_combox_down">
//     <editstyle cueText="帐号"/>
//     <liststyle><template itemHeight="42"> ... </template></liststyle>
//   </comboview>
#pragma once

#include "kit/sedit.h"
#include "kit/slist_view.h"

namespace SOUI {

class SComboView : public SWindow {
    SOUI_CLASS_NAME(SComboView, SWindow, L"comboview")
public:
    SComboView();
    ~SComboView() override;

    SListView* GetListView() const { return m_pList; }
    SEdit* GetEditCtrl() const { return m_pEdit; }
    int GetCurSel() const;
    BOOL SetCurSel(int index);
    SStringW GetWindowText() const override;
    void SetWindowText(LPCWSTR text) override;

    void DropDown();
    void CloseUp();
    bool IsDropped() const { return m_bDropped; }
    // A key while dropped down; true when the drop-down used it.
    bool DropDownKey(UINT vk, UINT mods);

    void OnLButtonDown(CPoint pt) override;
    // The background and the arrow: the edit part draws the text.
    void OnPaint(IRenderTarget* rt) override;
    void UpdateChildrenPosition() override;
    // The square at the right end that holds the arrow.
    CRect GetButtonRect() const;
    // The drop-down's height: its rows up to "dropHeight" (then it scrolls), and its frame.
    int GetDropHeight() const;
    // The drop-down's frame: its height less its rows' (above and below).
    int GetDropFrame() const;
    // "dropHeight", "cueText", "btnSkin".
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;

protected:
    bool OnCreateChildElement(pugi::xml_node child) override;
    void OnListSelected(int index);
    void PickHotRow();

    SEdit* m_pEdit = nullptr;
    SListView* m_pList = nullptr;
    ISkinObj* m_pBtnSkin = nullptr;
    int m_nDropHeight = 200;
    bool m_bDropped = false;
    bool m_bCloseOnRelease = false;

    friend class SHostWnd;
};

}  // namespace SOUI
