/*
 * Drives kit windows in tests by sending synthetic mouse and key messages straight to a host
 * window and then pumping the application's message loop, so work queued by a handler runs before
 * the call returns. Controls are found by name with a depth-first search below the host, and the
 * centre of a window's rectangle is used as the mouse position. Modal dialogs, menus and message
 * boxes are answered by hooks registered with the application, and time moves only through its
 * fake clock. The query helpers read attributes, text and visibility, or record a render of the
 * host.
 */
#include "kit/sui_driver.h"

#include "kit/scombo_view.h"
#include "kit/sedit.h"
#include "kit/slist_view.h"
#include "kit/smessage_box.h"
#include "loop/msg_core.h"

namespace SOUI {

namespace {

// Sent as the key-state wParam of messages sent while the left button is held.
constexpr WPARAM kMkLButton = 0x0001;

// Depth-first with an explicit stack; children are pushed last to first so child 0 is visited
// first, giving document order. The root itself never matches, and the first match wins.
SWindow* FindDeep(SWindow* root, const SStringW& name) {
    std::vector<SWindow*> stack{root};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        if (w != root && name == w->GetName())
            return w;
        for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(w->GetChild(i));
    }
    return nullptr;
}

}  // namespace

// The centre of the window rectangle, used as the mouse point for the host's messages.
CPoint SUiDriver::Center(SWindow* wnd) {
    return wnd->GetWindowRect().CenterPoint();
}

SWindow* SUiDriver::Find(SHostWnd& host, const SStringW& name) const {
    return FindDeep(&host, name);
}

void SUiDriver::MoveMouse(SHostWnd& host, CPoint pt) {
    host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
}

// Moving first lets the target see hover before the press; the IsWindow checks stop sending once a
// handler has destroyed the host, e.g. a button that closes the window.
void SUiDriver::ClickAt(SHostWnd& host, CPoint pt) {
    const LPARAM lp = MAKELPARAM(pt.x, pt.y);
    host.SendMessage(WM_MOUSEMOVE, 0, lp);
    if (host.IsWindow())
        host.SendMessage(WM_LBUTTONDOWN, 0, lp);
    if (host.IsWindow())
        host.SendMessage(WM_LBUTTONUP, 0, lp);
    PumpIdle();
}

// Sends down, up, double-click, up, the order a real double click arrives in; the IsWindow checks
// stop sending once the host is gone.
void SUiDriver::DoubleClickAt(SHostWnd& host, CPoint pt) {
    const LPARAM lp = MAKELPARAM(pt.x, pt.y);
    host.SendMessage(WM_MOUSEMOVE, 0, lp);
    for (UINT press : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        if (host.IsWindow())
            host.SendMessage(press, kMkLButton, lp);
        if (host.IsWindow())
            host.SendMessage(WM_LBUTTONUP, 0, lp);
    }
    PumpIdle();
}

// The drag is a single move straight to the destination with the button flag set, then the release
// there.
void SUiDriver::DragAt(SHostWnd& host, CPoint from, CPoint to) {
    host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    if (host.IsWindow())
        host.SendMessage(WM_LBUTTONDOWN, kMkLButton, MAKELPARAM(from.x, from.y));
    if (host.IsWindow())
        host.SendMessage(WM_MOUSEMOVE, kMkLButton, MAKELPARAM(to.x, to.y));
    if (host.IsWindow())
        host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    PumpIdle();
}

// A missing or hidden window, or one without a live host, returns false and sends nothing.
bool SUiDriver::ClickWindow(SWindow* wnd) {
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    SHostWnd* host = wnd->GetHostWnd();
    if (!host || !host->IsWindow())
        return false;
    ClickAt(*host, Center(wnd));
    return true;
}

bool SUiDriver::Click(SHostWnd& host, const SStringW& name) {
    return ClickWindow(Find(host, name));
}

// Sends only the press so a test can check the pressed state; Release ends it.
bool SUiDriver::Press(SHostWnd& host, const SStringW& name) {
    SWindow* wnd = Find(host, name);
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    const LPARAM lp = MAKELPARAM(Center(wnd).x, Center(wnd).y);
    host.SendMessage(WM_MOUSEMOVE, 0, lp);
    host.SendMessage(WM_LBUTTONDOWN, 0, lp);
    PumpIdle();
    return true;
}

// No visibility check, so a press can still be released on a window hidden meanwhile.
bool SUiDriver::Release(SHostWnd& host, const SStringW& name) {
    SWindow* wnd = Find(host, name);
    if (!wnd)
        return false;
    host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(Center(wnd).x, Center(wnd).y));
    PumpIdle();
    return true;
}

// Unlike ClickAt, these three messages are sent without IsWindow checks.
bool SUiDriver::RightClick(SHostWnd& host, const SStringW& name) {
    SWindow* wnd = Find(host, name);
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    const LPARAM at = MAKELPARAM(Center(wnd).x, Center(wnd).y);
    host.SendMessage(WM_MOUSEMOVE, 0, at);
    host.SendMessage(WM_RBUTTONDOWN, 0, at);
    host.SendMessage(WM_RBUTTONUP, 0, at);
    PumpIdle();
    return true;
}

bool SUiDriver::Hover(SHostWnd& host, const SStringW& name) {
    SWindow* wnd = Find(host, name);
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    MoveMouse(host, Center(wnd));
    PumpIdle();
    return true;
}

void SUiDriver::Leave(SHostWnd& host) {
    host.SendMessage(WM_MOUSELEAVE, 0, 0);
    PumpIdle();
}

// True only if the click left keyboard focus on this exact window.
bool SUiDriver::Focus(SHostWnd& host, const SStringW& name) {
    SWindow* wnd = Find(host, name);
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    host.SetForegroundWindow();
    ClickAt(host, Center(wnd));
    return host.GetFocusWnd() == wnd;
}

bool SUiDriver::Type(SHostWnd& host, const SStringW& name, const SStringW& text) {
    if (!Focus(host, name))
        return false;
    // The click put the caret where it landed: typing goes on at the end.
    if (dynamic_cast<SEdit*>(host.GetFocusWnd()))
        host.SendMessage(WM_KEYDOWN, VK_END, static_cast<LPARAM>(SAccelKey::kCtrl));
    // Each UTF-16 unit becomes one WM_CHAR, so a surrogate pair is sent as two messages.
    for (int i = 0; i < text.GetLength(); ++i)
        host.SendMessage(WM_CHAR, static_cast<WPARAM>(text[i]), 0);
    PumpIdle();
    return true;
}

// Unparseable keys give false; only WM_KEYDOWN is sent, with the modifier flags in lParam, and no
// key-up follows.
bool SUiDriver::Key(SHostWnd& host, const SStringW& keys) {
    const SAccelKey key = SAccelKey::Parse(keys);
    if (key.IsEmpty() || !host.IsWindow())
        return false;
    host.SetForegroundWindow();
    host.SendMessage(WM_KEYDOWN, key.vk, static_cast<LPARAM>(key.mods));
    PumpIdle();
    return true;
}

// The row is scrolled into view first so its item panel has a visible place to click.
bool SUiDriver::SelectRow(SHostWnd& host, const SStringW& listName, int row) {
    auto* list = dynamic_cast<SListView*>(Find(host, listName));
    if (!list || row < 0 || row >= list->GetItemCount())
        return false;
    list->EnsureVisible(row);
    return ClickWindow(list->GetItemPanel(row));
}

bool SUiDriver::DropDownPick(SHostWnd& host, const SStringW& comboName, int row) {
    auto* combo = dynamic_cast<SComboView*>(Find(host, comboName));
    if (!combo)
        return false;
    // The list drops down before the row is checked, so an invalid row returns false with the
    // drop-down still open.
    combo->DropDown();
    SListView* list = combo->GetListView();
    if (row < 0 || row >= list->GetItemCount())
        return false;
    list->EnsureVisible(row);
    return ClickWindow(list->GetItemPanel(row));
}

bool SUiDriver::Wheel(SHostWnd& host, const SStringW& name, int notches) {
    return WheelWindow(Find(host, name), notches);
}

// The wheel delta is notches times WHEEL_DELTA cut to 16 bits, and the point is given in screen
// terms as the host rectangle's origin plus the centre.
bool SUiDriver::WheelWindow(SWindow* wnd, int notches) {
    if (!wnd || !wnd->IsVisible(TRUE))
        return false;
    SHostWnd* host = wnd->GetHostWnd();
    if (!host || !host->IsWindow())
        return false;
    const CPoint at = Center(wnd);
    const CRect screen = host->GetWindowRect();
    MoveMouse(*host, at);
    host->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)),
                      MAKELPARAM(screen.left + at.x, screen.top + at.y));
    PumpIdle();
    return true;
}

// The click goes through the application's tray, then queued work is pumped.
bool SUiDriver::TrayClick(HWND hwnd, UINT iconId, bool right) {
    const bool ok = m_app.GetTray().Click(hwnd, iconId, right);
    PumpIdle();
    return ok;
}

// Moves only; size, z-order and activation stay as they are.
void SUiDriver::MoveHost(SHostWnd& host, int x, int y) {
    host.SetWindowPos(0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpIdle();
}

// fn runs only when the hook info carries a dialog, and the hook always returns 0.
uint64_t SUiDriver::OnNextModal(std::function<void(SHostDialog&)> fn, const SStringW& layoutKey) {
    return m_app.AddModalHook(
        SModalInfo::kDialog,
        [fn](const SModalInfo& info) -> INT_PTR {
            if (info.dialog)
                fn(*info.dialog);
            return 0;
        },
        layoutKey);
}

uint64_t SUiDriver::OnNextMenu(std::function<UINT(const std::vector<SMenuItemInfo>&)> fn) {
    // A missing menu list is handed to fn as an empty list; fn's return becomes the hook's result.
    return m_app.AddModalHook(SModalInfo::kMenu, [fn](const SModalInfo& info) -> INT_PTR {
        static const std::vector<SMenuItemInfo> kNone;
        return static_cast<INT_PTR>(fn(info.menu ? *info.menu : kNone));
    });
}

// fn gets the text and caption, and its return becomes the hook's result.
uint64_t SUiDriver::OnNextMessageBox(std::function<int(const SStringW&, const SStringW&)> fn) {
    return m_app.AddModalHook(SModalInfo::kMessageBox, [fn](const SModalInfo& info) -> INT_PTR {
        return fn(info.text, info.caption);
    });
}

// Answers are queued for message boxes shown outside the application's modal hooks.
void SUiDriver::OnNextStandaloneMessageBox(
    std::function<int(const SStringW&, const SStringW&)> fn) {
    SStandaloneMessageBoxes::QueueAnswer(std::move(fn));
}

std::vector<std::pair<SStringW, SStringW>> SUiDriver::StandaloneMessageBoxes() {
    return SStandaloneMessageBoxes::Log();
}

// Switches the application to its fake clock, then runs the loop up to that clock's time plus ms.
void SUiDriver::AdvanceTime(DWORD ms) {
    SFakeClock& clock = m_app.UseFakeClock();
    m_app.GetMsgLoop().AdvanceTo(clock.NowMs() + ms);
}

int SUiDriver::PumpIdle() {
    return m_app.GetMsgLoop().PumpIdle();
}

// The deadline is measured in real time, independent of the fake clock used by AdvanceTime.
bool SUiDriver::PumpUntil(const std::function<bool()>& pred, DWORD realMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(realMs);
    const auto& core = m_app.GetMsgLoop().Core();
    while (true) {
        // The wake sequence is read before pumping and handed to Wait below.
        const uint64_t seq = core->WakeSeq();
        PumpIdle();
        if (pred())
            return true;
        if (Clock::now() >= deadline)
            return false;
        // Wakes for a message from another thread; checks again at least
        // every 10 ms for conditions that are not messages.
        core->Wait(true, seq, std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
    }
}

// An unknown window name yields an empty string.
SStringW SUiDriver::GetAttr(SHostWnd& host, const SStringW& name, const SStringW& attr) const {
    SWindow* wnd = Find(host, name);
    SStringW value;
    if (wnd)
        wnd->GetAttribute(attr, &value);
    return value;
}

SStringW SUiDriver::GetText(SHostWnd& host, const SStringW& name) const {
    SWindow* wnd = Find(host, name);
    return wnd ? wnd->GetWindowText() : SStringW();
}

bool SUiDriver::IsShown(SHostWnd& host, const SStringW& name) const {
    SWindow* wnd = Find(host, name);
    return wnd && wnd->IsVisible(TRUE);
}

// The recording target is sized to the host's window rectangle.
std::unique_ptr<SRecordingRenderTarget> SUiDriver::Render(SHostWnd& host) const {
    auto rt = std::make_unique<SRecordingRenderTarget>(host.GetWindowRect().Size());
    host.Render(*rt);
    return rt;
}

}  // namespace SOUI
