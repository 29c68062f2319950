/*
 * Forwards the controller's IView calls to the bound window: each call checks its Forward bit and
 * the handle, then SendMessageW blocks until the UI thread handles it. RegisterView picks the
 * controller slot, and DetachView unbinds first, then unregisters once.
 */
#include "ui/shell/view/window_view.h"

#include "core/client_facade.h"
#include "kit/win_api.h"
#include "ui/shell/view/view_messages.h"

CWindowView::~CWindowView() {
    DetachView();
}

void CWindowView::RegisterView(ViewSlot slot) {
    CClientFacade* facade = CClientFacade::GetInstance();
    switch (slot) {
        case ViewSlot::kMain:
            facade->RegisterMainView(this);
            break;
        case ViewSlot::kLogin:
            facade->RegisterLoginView(this);
            break;
        case ViewSlot::kInfor:
            facade->RegisterInforView(this);
            break;
        case ViewSlot::kMember:
            facade->RegisterMemberView(this);
            break;
        case ViewSlot::kNotice:
            facade->RegisterNoticeView(this);
            break;
    }
    // The flag is set even for a slot the switch does not list, so DetachView still calls
    // UnregisterView.
    m_registered = true;
}

void CWindowView::DetachView() {
    // Clearing the handle first makes calls that arrive while UnregisterView waits return 0 at
    // once.
    m_hViewWnd.store(0);
    // exchange lets only the first of repeated detaches (WM_DESTROY, then both destructors)
    // unregister.
    if (m_registered.exchange(false))
        CClientFacade::GetInstance()->UnregisterView(this);
}

LRESULT CWindowView::Forward(unsigned bit, UINT msg, WPARAM wp, LPARAM lp) const {
    const HWND hwnd = m_hViewWnd.load();
    // A call not taken and a call with no window both give 0, which OnUpdateCheckState returns as
    // its state.
    if (!(m_forwards & bit) || !hwnd)
        return 0;
    return SendMessageW(hwnd, msg, wp, lp);
}

int CWindowView::OnUpdateCheckState(intptr_t code, intptr_t value) {
    return static_cast<int>(Forward(kForwardUpdateCheck, WM_VIEW_UPDATECHECK, code, value));
}

void CWindowView::OnUpdateProgress(intptr_t code, intptr_t value) {
    Forward(kForwardUpdateProgress, WM_VIEW_UPDATEPROGRESS, code, value);
}

void CWindowView::OnLoginResult(intptr_t code, intptr_t value) {
    Forward(kForwardLoginResult, WM_VIEW_LOGIN, code, value);
}

void CWindowView::OnConnectionEvent(intptr_t code, intptr_t value) {
    Forward(kForwardConnection, WM_VIEW_CONNECTION, code, value);
}

void CWindowView::OnNodeListState(intptr_t code, intptr_t value) {
    Forward(kForwardNodeList, WM_VIEW_NODELIST, code, value);
}

void CWindowView::OnNotice(intptr_t code, intptr_t value) {
    Forward(kForwardNotice, WM_VIEW_NOTICE, code, value);
}

void CWindowView::OnNodeSelected(intptr_t code, intptr_t value) {
    // Checking the bit first leaves the node null in a view that does not take node selection.
    if (!(m_forwards & kForwardNodeSelect))
        return;
    // The node goes in before the send, so the handler's GetViewSelectedNode sees it; the value
    // goes as wparam.
    m_pSelectedNode.store(reinterpret_cast<ProxyNode*>(code));
    Forward(kForwardNodeSelect, WM_VIEW_NODESELECT, value, 0);
}
