// A window's view: the IView part of a window, which hands the controller's calls to the
// window on the UI thread.
//
// The window says which operations it takes (the Forward bits); each taken operation is one
// SendMessageW of its WM_VIEW_* message to the window's handle, with the code as wparam and
// the value as lparam, so a worker waits until the UI thread has handled it and a call on the
// UI thread runs the handler at once. OnNodeSelected keeps the node, then sends
// WM_VIEW_NODESELECT (wparam the value, lparam 0). Operations not taken, and every operation
// before the window is bound or after it is gone, do nothing (OnUpdateCheckState gives 0).
// Operations that act on the caller's thread (slots 0, 1, 8, 11) are the window's own
// overrides.
//
// Life: the window binds its handle when it is created (TViewWindow does it), registers the
// view with the controller in its initialisation (RegisterView) and, when it is destroyed,
// DetachView unbinds the handle first (later calls return 0 at once) and then unregisters the
// view, which waits for calls still running on other threads (the UI thread keeps serving them
// meanwhile). The destructor detaches too.
#pragma once

#include <atomic>

#include "core/view_registry.h"
#include "kit/wtypes.h"
#include "service/i_view.h"

struct ProxyNode;

class CWindowView : public IView {
public:
    enum Forward : unsigned {
        kForwardUpdateCheck = 1u << 2,     // OnUpdateCheckState -> WM_VIEW_UPDATECHECK
        kForwardUpdateProgress = 1u << 3,  // OnUpdateProgress -> WM_VIEW_UPDATEPROGRESS
        kForwardLoginResult = 1u << 4,     // OnLoginResult -> WM_VIEW_LOGIN
        kForwardConnection = 1u << 5,      // OnConnectionEvent -> WM_VIEW_CONNECTION
        kForwardNodeList = 1u << 6,        // OnNodeListState -> WM_VIEW_NODELIST
        kForwardNotice = 1u << 7,          // OnNotice -> WM_VIEW_NOTICE
        kForwardNodeSelect = 1u << 10,     // OnNodeSelected -> WM_VIEW_NODESELECT
    };

    explicit CWindowView(unsigned forwards = 0) : m_forwards(forwards) {}
    ~CWindowView() override;
    CWindowView(const CWindowView&) = delete;
    CWindowView& operator=(const CWindowView&) = delete;

    unsigned GetViewForwards() const { return m_forwards; }

    // The window that receives the forwarded calls (0: none).
    void BindViewWindow(HWND hwnd) { m_hViewWnd.store(hwnd); }
    HWND GetViewWindow() const { return m_hViewWnd.load(); }

    // Registers the view with the controller in the slot (through the holder).
    void RegisterView(ViewSlot slot);
    // Unbinds the window and unregisters the view; safe to call more than once.
    void DetachView();

    // The node of the last OnNodeSelected (null before one, or when it carried none).
    ProxyNode* GetViewSelectedNode() const { return m_pSelectedNode.load(); }

    int OnUpdateCheckState(intptr_t code, intptr_t value) override;
    void OnUpdateProgress(intptr_t code, intptr_t value) override;
    void OnLoginResult(intptr_t code, intptr_t value) override;
    void OnConnectionEvent(intptr_t code, intptr_t value) override;
    void OnNodeListState(intptr_t code, intptr_t value) override;
    void OnNotice(intptr_t code, intptr_t value) override;
    void OnNodeSelected(intptr_t code, intptr_t value) override;

private:
    LRESULT Forward(unsigned bit, UINT msg, WPARAM wp, LPARAM lp) const;

    const unsigned m_forwards;
    std::atomic<HWND> m_hViewWnd{0};
    std::atomic<ProxyNode*> m_pSelectedNode{nullptr};
    std::atomic<bool> m_registered{false};
};
