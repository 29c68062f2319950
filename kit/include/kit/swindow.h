// SWindow: the base of every control and of the host window's root.
//
// Windows form a tree owned top-down. Layouts give absolute positions:
// "pos" = "x,y" or "l,t,r,b" inside the parent's client area, where a value
// written with a minus sign counts from the far edge ("8,8,-8,-8" is inset by 8
// on every side); "size" (or "width"/"height") = "w,h". Without a size a window
// takes its content's size, and without content it fills the rest of the parent.
// No control moves after the layout.
//
// Input arrives from the host: the deepest visible window under the mouse that
// is not transparent to the mouse gets it (later siblings lie on top; texts and
// images are transparent by default, "msgTransparent" 0 or "trackMouseEvent" 1
// makes them opaque). A disabled window and everything inside it take no
// input: the press falls through to the window beneath. A press captures the mouse; a release
// inside the pressed window clicks it. A click on an enabled window with a name or an id fires the
// command event 10000. Events go first to the window's subscribers, then, unless
// a handler cleared bubbleUp, to the host's event map.
#pragma once

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "kit/render.h"
#include "kit/saccel_key.h"
#include "kit/sevent_set.h"
#include "kit/sobject.h"
#include "kit/sskin.h"
#include "kit/stimeline.h"

namespace SOUI {

class SHostWnd;

// State bits of a window.
constexpr DWORD WndState_Normal = 0;
constexpr DWORD WndState_Hover = 1;
constexpr DWORD WndState_PushDown = 2;
constexpr DWORD WndState_Check = 4;
constexpr DWORD WndState_Invisible = 8;
constexpr DWORD WndState_Disable = 16;

class SWindow : public SObject {
    SOUI_CLASS_NAME(SWindow, SObject, L"window")
public:
    static int GetClassType() { return kObjectWindow; }
    int GetObjectType() const override { return kObjectWindow; }

    SWindow();
    ~SWindow() override;

    // --- identity ---
    int GetID() const override { return m_nID; }
    void SetID(int id) { m_nID = id; }
    LPCWSTR GetName() const override { return m_strName.c_str(); }
    void SetName(const SStringW& name) { m_strName = name; }
    ULONG_PTR GetUserData() const { return m_uData; }
    ULONG_PTR SetUserData(ULONG_PTR data);

    // --- tree ---
    SWindow* GetParent() const { return m_pParent; }
    // The host window of the tree (null while detached).
    SHostWnd* GetHostWnd() const;
    int GetChildrenCount() const { return static_cast<int>(m_children.size()); }
    SWindow* GetChild(int index) const;
    // Inserts a child at index (-1: at the end); returns it.
    SWindow* InsertChild(std::unique_ptr<SWindow> child, int index = -1);
    std::unique_ptr<SWindow> RemoveChild(SWindow* child);

    // Applies the element's attributes (style class first) and creates its
    // children. An element with a name and no id takes its id from the
    // named-ID table.
    virtual BOOL InitFromXml(pugi::xml_node xmlNode);
    // Creates a child window for every element under the node.
    BOOL CreateChildren(pugi::xml_node xmlNode);

    // --- lookup: direct children first, then each child's subtree in order ---
    SWindow* FindChildByName(const SStringW& name, int depth = -1) const;
    SWindow* FindChildByID(int id, int depth = -1) const;
    template <class T>
    T* FindChildByName2(const SStringW& name, int depth = -1) const {
        return sobj_cast<T>(FindChildByName(name, depth));
    }
    template <class T>
    T* FindChildByID2(int id, int depth = -1) const {
        return sobj_cast<T>(FindChildByID(id, depth));
    }

    // --- visibility, enable, state ---
    // The window's own flag, or, with checkParent, also every ancestor's.
    BOOL IsVisible(BOOL checkParent = FALSE) const;
    void SetVisible(BOOL visible, BOOL update = FALSE);
    BOOL IsDisabled(BOOL checkParent = FALSE) const;
    void EnableWindow(BOOL enable, BOOL update = FALSE);
    DWORD GetState() const { return m_dwState; }
    // Sets and clears state bits; fires 8106 and OnStateChanged when they change.
    // Returns the old state.
    DWORD ModifyState(DWORD add, DWORD remove, BOOL update = FALSE);
    BOOL IsChecked() const { return (m_dwState & WndState_Check) != 0; }
    virtual void SetCheck(BOOL checked);
    BOOL GetCheck() const { return IsChecked(); }

    // --- text ---
    virtual SStringW GetWindowText() const { return m_strText; }
    virtual void SetWindowText(LPCWSTR text);
    const SStringW& GetToolTipText() const { return m_strTip; }

    // --- geometry (host client coordinates) ---
    CRect GetWindowRect() const { return m_rcWindow; }
    void GetWindowRect(LPRECT rc) const { *rc = m_rcWindow; }
    // The window rectangle less the "margin" inset.
    CRect GetClientRect() const;
    // Places the window; true when its rectangle changed.
    virtual BOOL OnRelayout(const CRect& rc);
    // Places the window inside its parent by its layout, then its children.
    void UpdateLayout();
    // Lays out the children inside the client area.
    virtual void UpdateChildrenPosition();
    // The area the children's layouts refer to (the client area by default).
    virtual CRect GetChildrenLayoutRect() const;
    // A window placed by its container (list rows, combo parts) keeps the
    // rectangle it is given instead of following its layout.
    void SetManualPos(bool manual) { m_bManualPos = manual; }
    // Size from the content (skin, text), used when the layout gives none.
    virtual CSize GetDesiredSize();

    // --- hit test ---
    // The deepest visible, enabled window under pt that takes mouse input (this
    // one when no child does and it is not transparent), or null.
    virtual SWindow* SwndFromPoint(CPoint pt);
    bool IsMsgTransparent() const { return m_bMsgTransparent; }

    // --- focus and capture ---
    virtual bool IsFocusable() const { return m_bFocusable; }
    void SetFocus();
    void KillFocus();
    bool IsFocused() const;
    // The window holding the host's mouse capture (null when none).
    SWindow* GetCapture() const;

    // --- events ---
    SEventSet* GetEventSet() { return &m_evtSet; }
    bool subscribeEvent(int id, const Subscriber& subscriber) {
        return m_evtSet.subscribeEvent(id, subscriber);
    }
    bool unsubscribeEvent(int id, const Subscriber& subscriber) {
        return m_evtSet.unsubscribeEvent(id, subscriber);
    }
    // Muting: a muted window fires nothing.
    void EnableEvent(BOOL enable) { m_evtSet.SetMute(!enable); }
    BOOL IsEventEnabled() const { return !m_evtSet.IsMuted(); }
    void SetEventMute(BOOL mute) { m_evtSet.SetMute(mute != FALSE); }
    // Sends the event (as from this window) to the subscribers, then, unless
    // bubbleUp was cleared, up to the host's event map. True when handled.
    virtual BOOL FireEvent(EventArgs& evt);
    // Fires the command event 10000.
    BOOL FireCommand();

    // --- painting ---
    void Invalidate();
    void InvalidateRect(const CRect& rc);
    ISkinObj* GetSkin() const { return m_pBgSkin; }
    void SetSkin(ISkinObj* skin) { m_pBgSkin = skin; }
    // Paints this window and its visible children.
    void PaintTree(IRenderTarget& rt);
    // Selects the text font and colour of the current state (saved first).
    void BeforePaint(IRenderTarget* rt);
    void AfterPaint(IRenderTarget* rt);
    // The background colour and skin, then the window text.
    virtual void OnPaint(IRenderTarget* rt);
    void PaintBackground(IRenderTarget* rt);
    // Skin state for the window's state: 3 disabled, 2 pushed, 1 hover, else 0.
    int GetSkinStateIndex() const;
    UINT GetTextAlign() const { return m_uTextAlign; }
    Color GetTextColor(int stateIndex) const { return m_colorText[stateIndex & 3]; }
    const SFontDesc& GetFont(int stateIndex) const;
    Color GetBkgndColor() const { return m_colorBkgnd; }
    BYTE GetAlpha() const { return m_byAlpha; }
    // A colour an ancestor imposes on the texts inside it (SItemEx); 0 = none.
    virtual Color GetChildTextColor() const { return 0; }

    // --- input, called by the host ---
    virtual void OnLButtonDown(CPoint pt);
    // The second press of a double click; a press like any other unless a window uses it.
    virtual void OnLButtonDblClk(CPoint pt) { OnLButtonDown(pt); }
    virtual void OnLButtonUp(CPoint pt);
    virtual void OnMouseMove(CPoint pt);
    virtual void OnMouseHover();
    virtual void OnMouseLeave();
    virtual void OnChar(wchar_t ch);
    // True when the window used the key.
    virtual bool OnKeyDown(UINT vk, UINT mods);
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // The input method's composition (text not yet typed) while the window has the focus;
    // cursor counts code units into it. An empty text ends the composition.
    virtual void OnImeComposition(const SStringW& text, int cursor) {
        (void)text;
        (void)cursor;
    }
    // Where the input method's candidate window goes (host coordinates): the caret of a
    // window that takes text; empty for the others.
    virtual CRect GetImeCaretRect() const { return CRect(); }
    // A press and release inside an enabled window.
    virtual void OnClick();
    // A right click on the window (screen coordinates).
    virtual void OnContextMenu(CPoint ptScreen) { (void)ptScreen; }
    // The window's accelerator was pressed; true when it acted.
    virtual bool OnAcceleratorPressed();
    const SAccelKey& GetAccel() const { return m_accel; }

    // --- attributes ---
    HRESULT SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) override;
    HRESULT OnAttribute(const SStringW& name, const SStringW& value, BOOL bLoading,
                        HRESULT hr) override;
    bool GetAttribute(const SStringW& name, SStringW* value) const override;

protected:
    // Called before a child element is turned into a window; true when the
    // window consumed the element itself (pages of a tab, row templates ...).
    virtual bool OnCreateChildElement(pugi::xml_node child);
    // Called once InitFromXml has created the children.
    virtual void OnInitFinished(pugi::xml_node xmlNode);
    virtual void OnStateChanged(DWORD oldState, DWORD newState);
    // Whether a click fires the command event (named or with an id by default).
    virtual bool FiresCommandOnClick() const { return m_nID != 0 || !m_strName.IsEmpty(); }
    // Items inside list rows are not reached by a search from outside the row.
    virtual bool IsSearchBoundary() const { return false; }
    // Windows that lie above their parent's area while shown (drop-downs).
    virtual bool IsPopup() const { return false; }
    SWindow* FindInTree(const SStringW* name, int id, int depth) const;

    struct Layout {
        int count = 0;  // pos values given: 0, 2 or 4
        int v[4] = {0, 0, 0, 0};
        bool far[4] = {false, false, false, false};
        bool hasWidth = false;
        bool hasHeight = false;
        int width = 0;
        int height = 0;
    };
    static bool ParsePos(const SStringW& value, Layout* layout);

    SWindow* m_pParent = nullptr;
    std::vector<std::unique_ptr<SWindow>> m_children;
    SStringW m_strName;
    int m_nID = 0;
    ULONG_PTR m_uData = 0;
    SStringW m_strText;
    SStringW m_strTip;
    DWORD m_dwState = WndState_Normal;
    CRect m_rcWindow;
    CRect m_rcMargin;  // "margin": inset of the client area
    Layout m_layout;
    SEventSet m_evtSet;

    ISkinObj* m_pBgSkin = nullptr;
    ISkinObj* m_pNcSkin = nullptr;
    Color m_colorBkgnd = 0;
    Color m_colorText[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF808080};
    bool m_bColorTextSet[4] = {false, false, false, false};
    Color m_colorTextSelect = 0;
    SFontDesc m_fonts[4];
    bool m_bFontSet = false;
    UINT m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    int m_nMarginX = 0;
    int m_nMarginY = 0;
    BYTE m_byAlpha = 0xFF;
    bool m_bMsgTransparent = false;
    bool m_bFocusable = false;
    SAccelKey m_accel;
    int m_nInvalidateCount = 0;
    bool m_bManualPos = false;
    bool m_bLoading = false;  // attributes of the layout are being applied
};

}  // namespace SOUI
