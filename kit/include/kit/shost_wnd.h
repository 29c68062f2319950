// SHostWnd: a top-level window built from a layout, with its message map.
//
// Construction only names the layout; Create() makes the native window: it
// registers the handle, sends WM_CREATE (the kit builds the control tree there,
// so the controls exist before WM_INITDIALOG), places the window and sends
// WM_MOVE. The creator then sends WM_INITDIALOG itself (SHostDialog::DoModal
// does it for dialogs).
//
// Messages reach ProcessWindowMessage first (the program's map). When it
// returns FALSE, or a handler called SetMsgHandled(FALSE), the kit's own map
// runs: WM_CLOSE destroys the window (or raises the close command, below),
// WM_SYSCOMMAND minimises and restores (SC_CLOSE becomes WM_CLOSE),
// WM_TIMER calls OnTimer(id), mouse and key messages go to the controls.
// OnTimer is called once per WM_TIMER by the kit's map, so a window either
// overrides OnTimer or handles WM_TIMER in its own map (and returns TRUE).
//
// Layout document:
//   <SOUI name="loginWindow" title="@string/title" size="322,422" appwin="1"
//         toolWindow="0" translucent="1" resizable="0" margin="2">
//     <style><class name="errortxt" colorText="#666666"/></style>
//     <root skin="skin_login_bg"> ... controls ... </root>
//   </SOUI>
#pragma once

#include <vector>

#include "kit/swindow.h"

namespace SOUI {

// Kit convention for WM_KEYDOWN: lparam holds the modifier flags of SAccelKey
// (kCtrl, kShift, kAlt) that are down.

// The kit's message for an input method's composition (see PostImeComposition).
constexpr UINT WM_KIT_IMECOMPOSITION = 0xBF12;

namespace detail {
class HostTarget;
}  // namespace detail

class SHostWnd : public SWindow {
    SOUI_CLASS_NAME(SHostWnd, SWindow, L"hostwnd")
public:
    explicit SHostWnd(LPCWSTR layoutKey = nullptr);
    ~SHostWnd() override;

    HWND m_hWnd = 0;
    HWND GetHostHwnd() const { return m_hWnd; }
    const SStringW& GetLayoutKey() const { return m_strLayout; }

    // Creates the native window (cx = cy = 0: the layout's size). 0 on failure
    // (no application, or a layout that does not load).
    HWND Create(HWND owner, int x = 0, int y = 0, int cx = 0, int cy = 0);
    // Destroys the native window and the controls; the object lives on.
    BOOL DestroyWindow();
    BOOL IsWindow() const { return m_hWnd != 0; }

    // --- native window operations (screen coordinates) ---
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const { return m_bVisible; }
    BOOL IsIconic() const { return m_bIconic; }
    BOOL IsZoomed() const { return FALSE; }
    // The work area of the screen the window is on; while it is hidden or minimised, that of
    // its owner's screen when the owner is shown.
    CRect GetScreenWorkArea() const;
    // Centres on the owner (or parent) when it is visible, within its screen's work area, else
    // on the work area of the window's screen; either way kept inside that work area
    // (screen_fit.h).
    void CenterWindow(HWND parent = 0);
    // Moves the window into its screen's work area when part of it lies outside; a hidden
    // window that lies off that screen (its owner's) goes to the middle of it.
    void KeepInWorkArea();
    // The parts of the window (window coordinates) that the windows it owns leave uncovered
    // where the screen has room: none by default.
    virtual std::vector<CRect> GetKeepClearParts() { return {}; }
    // Moves the window (not resized) the least from where it is so that it lies inside its
    // work area and over none of its owner's parts to keep clear, when the owner is shown and
    // the work area has room for that; with `offOwner`, off the owner whole first where there
    // is room. Else as KeepInWorkArea.
    void KeepOwnerClear(bool offOwner = false);
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    BOOL GetWindowRect(LPRECT rc) const;
    CRect GetWindowRect() const { return m_rcScreen; }
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ModifyStyleEx(DWORD remove, DWORD add);
    BOOL IsTopmost() const { return (m_dwExStyle & WS_EX_TOPMOST) != 0; }
    BOOL SetForegroundWindow();
    // Activates the window and asks the window system to raise it above the
    // windows of other programs (a call from another process).
    BOOL BringToFront();
    int GetRaiseRequests() const { return m_nRaise; }
    HWND GetOwner() const { return m_hOwner; }
    // Native enable state: a disabled host ignores mouse and keys (modal owners).
    BOOL EnableHost(BOOL enable);
    BOOL IsHostEnabled() const { return m_bHostEnabled; }
    // A host window animation (AnimateWindow flags). Headless it is recorded and
    // its end state applied at once: shown, or hidden with AW_HIDE.
    BOOL AnimateHostWindow(DWORD ms, DWORD flags);
    struct Animation {
        DWORD ms;
        DWORD flags;
    };
    const std::vector<Animation>& GetAnimations() const { return m_animations; }
    const SStringW& GetTitle() const { return m_strTitle; }

    // A close from the system (the window manager's close, Alt+F4, the taskbar: WM_CLOSE that
    // the program's map left to the kit) destroys the native window by default. A window the
    // program keeps for its whole life names the control whose command is its own close; the
    // system close then raises that command, as a click on the control does, and never
    // destroys the window (nothing happens when the control is missing). Dialogs end with 2.
    void SetCloseCommand(const SStringW& controlName) { m_strCloseCommand = controlName; }
    const SStringW& GetCloseCommand() const { return m_strCloseCommand; }
    // The layout's "translucent": the window's margin carries a soft shadow.
    bool IsTranslucent() const { return m_bTranslucent; }

    // --- timers and messages ---
    UINT_PTR SetTimer(UINT_PTR id, UINT ms);
    BOOL KillTimer(UINT_PTR id);
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0);

    // The program's message map; TRUE when handled (result in lResult).
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult);
    // The per-message handled flag: set to TRUE before the map runs; a handler
    // that sets it to FALSE lets the message go on to the kit.
    void SetMsgHandled(BOOL handled) { m_bMsgHandled = handled; }
    BOOL IsMsgHandled() const { return m_bMsgHandled; }
    // The event map: control events and notify-centre events. TRUE when handled.
    virtual BOOL _HandleEvent(EventArgs* evt);
    // Host timers (WM_TIMER), called by the kit's map.
    virtual void OnTimer(UINT_PTR id);

    // --- animation ticks (every 10 ms of the clock while a handler is registered) ---
    bool RegisterTimelineHandler(ITimelineHandler* handler);
    bool UnregisterTimelineHandler(ITimelineHandler* handler);

    // --- input state ---
    SWindow* GetFocusWnd() const { return m_pFocus; }
    void SetFocusWnd(SWindow* wnd);
    SWindow* GetCaptureWnd() const { return m_pCapture; }
    SWindow* GetHoverWnd() const { return m_pHover; }
    // The window system's input method: the composition reaches the focused window in turn
    // with the keys and characters posted before it.
    void PostImeComposition(const SStringW& text, int cursor);
    // Where the focused window wants the input method's candidate window (host
    // coordinates); empty when it takes no text.
    CRect GetImeCaretRect() const override;
    // Drop-down windows shown above the tree (combo lists).
    void AddPopup(SWindow* popup);
    void RemovePopup(SWindow* popup);

    // Paints the whole window: the tree, then the drop-downs over it with a soft shadow.
    void Render(IRenderTarget& rt);
    int GetInvalidateCount() const { return m_nInvalidate; }
    void OnWindowInvalidated() { ++m_nInvalidate; }
    // A window of the tree is about to be removed: forget it as focus, capture,
    // hover or popup.
    void OnWindowRemoved(SWindow* wnd);

    // The full message handling (program map, then kit map).
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

protected:
    // The kit's own map.
    virtual LRESULT HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp);
    // Builds the controls from the layout (WM_CREATE).
    virtual bool BuildFromLayout();
    // Key handling after the accelerators: the focused window, then Tab.
    virtual bool OnHostKeyDown(UINT vk, UINT mods);
    // Clicks the first visible, enabled window with the accelerator; true when one acted.
    bool DispatchAccelerator(const SAccelKey& key);
    static void PaintPopupShadow(IRenderTarget& rt, const CRect& rc);
    // A key for the open drop-down, if one is open and uses it.
    bool DispatchDropDownKey(const SAccelKey& key);
    SWindow* HitTest(CPoint pt);
    bool FiresCommandOnClick() const override { return false; }
    bool OnCreateChildElement(pugi::xml_node child) override;

    void OnHostMouseMove(CPoint pt);
    void OnHostLButtonDown(CPoint pt, bool doubleClick = false);
    void OnHostLButtonUp(CPoint pt);
    void OnHostMouseLeave();
    void OnHostMouseWheel(CPoint pt, int delta);
    void SetHover(SWindow* wnd);
    void OnTrayNotify(UINT id, LPARAM mouseMsg);
    void OnTimelineTick();
    void NotifyMoved();

    SStringW m_strLayout;
    SStringW m_strTitle;
    SStringW m_strCloseCommand;
    HWND m_hOwner = 0;
    CRect m_rcScreen;
    CSize m_szLayout;
    DWORD m_dwStyle = WS_POPUP | WS_CLIPCHILDREN;
    DWORD m_dwExStyle = 0;
    bool m_bVisible = false;
    bool m_bIconic = false;
    bool m_bHostEnabled = true;
    bool m_bTranslucent = false;
    bool m_bResizable = false;
    bool m_bBuilding = false;  // the control tree is being built: no events
    BOOL m_bMsgHandled = TRUE;
    SWindow* m_pFocus = nullptr;
    SWindow* m_pCapture = nullptr;
    SWindow* m_pHover = nullptr;
    std::vector<SWindow*> m_popups;
    struct ImeComposition {
        WPARAM seq;
        SStringW text;
        int cursor;
    };
    std::vector<ImeComposition> m_imeQueue;
    WPARAM m_imeSeq = 0;
    std::vector<ITimelineHandler*> m_timeline;
    UINT_PTR m_timelineTimer = 0;
    std::vector<Animation> m_animations;
    int m_nInvalidate = 0;
    int m_nRaise = 0;
    pugi::xml_document m_localStyles;
    // The images of the skins the build found for windows it shows, until the window first
    // shows (decoded off the UI thread while it is set up or as it shows, image_prep.h).
    std::vector<SAutoRefPtr<IBitmap>> m_shownImages;
    bool m_bImagesWithdrawn = false;  // hidden since they were handed over
    std::unique_ptr<detail::HostTarget> m_target;

    friend class SWindow;
};

}  // namespace SOUI
