// The UI test driver: acts on windows the way a user would, from the UI
// thread (the test's own thread).
//
// Input goes through the host's message map as mouse and key messages at the
// control's centre, so whatever lies on top of a control (a shown panel, a
// disabled frame) takes the click instead. Modal dialogs, menus and message
// boxes block their caller in a nested loop; answer them beforehand with the
// OnNext... hooks, which run when that loop first has nothing to do.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/sapplication.h"
#include "kit/shost_dialog.h"
#include "kit/smenu.h"
#include "kit/srecording_render_target.h"

namespace SOUI {

class SUiDriver {
public:
    explicit SUiDriver(SApplication& app) : m_app(app) {}

    // --- finding ---
    // A window by name anywhere in the host's tree, list rows and drop-downs
    // included (the first in tree order).
    SWindow* Find(SHostWnd& host, const SStringW& name) const;

    // --- mouse ---
    // Moves to, presses and releases at the centre of the named window; false
    // when it does not exist or is not shown.
    bool Click(SHostWnd& host, const SStringW& name);
    bool ClickWindow(SWindow* wnd);
    void ClickAt(SHostWnd& host, CPoint pt);
    // A double click at pt: press, release, the second press (WM_LBUTTONDBLCLK), release.
    void DoubleClickAt(SHostWnd& host, CPoint pt);
    // Presses at `from`, moves with the button down to `to` and releases there.
    void DragAt(SHostWnd& host, CPoint from, CPoint to);
    bool Press(SHostWnd& host, const SStringW& name);
    bool Release(SHostWnd& host, const SStringW& name);
    // A right click at the centre of the named window (its context menu).
    bool RightClick(SHostWnd& host, const SStringW& name);
    bool Hover(SHostWnd& host, const SStringW& name);
    void MoveMouse(SHostWnd& host, CPoint pt);
    // The mouse leaves the host window.
    void Leave(SHostWnd& host);

    // --- keyboard ---
    // Focuses the window by clicking it, then types each character (in an edit, at the
    // end of its text).
    bool Type(SHostWnd& host, const SStringW& name, const SStringW& text);
    bool Focus(SHostWnd& host, const SStringW& name);
    // A key or combination: "enter", "esc", "tab", "back", "ctrl+n" ...
    bool Key(SHostWnd& host, const SStringW& keys);

    // --- lists and combos ---
    // Clicks row i of a list view (its panel's centre).
    bool SelectRow(SHostWnd& host, const SStringW& listName, int row);
    // Drops a combo view down and clicks row i of its list. Both scroll the
    // row into view first; false when there is no such row.
    bool DropDownPick(SHostWnd& host, const SStringW& comboName, int row);
    // Turns the wheel over the centre of the named window (or a drop-down
    // list's window); positive notches scroll up.
    bool Wheel(SHostWnd& host, const SStringW& name, int notches);
    bool WheelWindow(SWindow* wnd, int notches);

    // --- tray and host ---
    bool TrayClick(HWND hwnd, UINT iconId, bool right);
    // Moves the host (as a caption drag would): WM_MOVE follows.
    void MoveHost(SHostWnd& host, int x, int y);

    // --- answering modal loops ---
    // Each returns the answer's id. An answer waits until a loop takes it: one that outlives
    // what it captures is dropped with ForgetAnswer first.
    // Runs fn on the next modal dialog (any, or the one built from layoutKey).
    uint64_t OnNextModal(std::function<void(SHostDialog&)> fn, const SStringW& layoutKey = L"");
    // Answers the next menu with the id fn returns (0: dismissed).
    uint64_t OnNextMenu(std::function<UINT(const std::vector<SMenuItemInfo>&)> fn);
    // Answers the next message box with the button id fn returns.
    uint64_t OnNextMessageBox(std::function<int(const SStringW& text, const SStringW& caption)> fn);
    // Drops an answer no loop took; false when one took it already.
    bool ForgetAnswer(uint64_t id) { return m_app.RemoveModalHook(id); }
    // The same for a box shown while no application exists (MessageBoxW
    // before the kit's set-up); also usable with no application at all.
    static void OnNextStandaloneMessageBox(
        std::function<int(const SStringW& text, const SStringW& caption)> fn);
    // Caption and text of the standalone boxes shown so far.
    static std::vector<std::pair<SStringW, SStringW>> StandaloneMessageBoxes();

    // --- time and pumping ---
    // Moves the fake clock forward (SApplication::UseFakeClock), firing timers
    // and animation ticks in order and handling what they cause.
    void AdvanceTime(DWORD ms);
    // Handles everything that is due now.
    int PumpIdle();
    // Pumps (waiting for messages from other threads) until pred is true or
    // `realMs` of real time have passed; returns pred's last value.
    bool PumpUntil(const std::function<bool()>& pred, DWORD realMs = 5000);

    // --- reading ---
    // An attribute of the named window ("show", "enable", "text", "colorText",
    // "value", "href", "accel", "tip" ...); "" when there is none.
    SStringW GetAttr(SHostWnd& host, const SStringW& name, const SStringW& attr) const;
    SStringW GetText(SHostWnd& host, const SStringW& name) const;
    // Shown with every ancestor.
    bool IsShown(SHostWnd& host, const SStringW& name) const;
    // Paints the host into a new recording target.
    std::unique_ptr<SRecordingRenderTarget> Render(SHostWnd& host) const;

private:
    static CPoint Center(SWindow* wnd);
    SApplication& m_app;
};

}  // namespace SOUI
