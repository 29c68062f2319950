// SHostWnd: keys, the focus and the input method.

#include "kit/shost_wnd.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/scombo_view.h"

namespace SOUI {

// Only the most recently opened popup is asked, and only when its parent is an SComboView.
bool SHostWnd::DispatchDropDownKey(const SAccelKey& key) {
    if (m_popups.empty())
        return false;
    auto* combo = dynamic_cast<SComboView*>(m_popups.back()->GetParent());
    return combo && combo->DropDownKey(key.vk, key.mods);
}

bool SHostWnd::DispatchAccelerator(const SAccelKey& key) {
    SApplication* app = SApplication::getSingletonPtr();
    // Accelerators act only in the active window.
    if (key.IsEmpty() || !app || app->GetActiveWindow() != m_hWnd)
        return false;
    // The whole tree, host included, is listed in pre-order before any handler runs, so a handler
    // that changes the tree does not change which windows are tried; the first match that accepts
    // wins.
    std::vector<SWindow*> order;
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        order.push_back(w);
        for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(w->GetChild(i));
    }
    for (SWindow* w : order)
        if (!w->GetAccel().IsEmpty() && w->GetAccel() == key && w->OnAcceleratorPressed())
            return true;
    return false;
}

bool SHostWnd::OnHostKeyDown(UINT vk, UINT mods) {
    if (m_pFocus && !m_pFocus->IsDisabled(TRUE) && m_pFocus->OnKeyDown(vk, mods))
        return true;
    // Tab is reached only when the focused window did not take the key.
    if (vk == VK_TAB) {
        // The next visible, enabled, focusable window in tree order.
        std::vector<SWindow*> order;
        std::vector<SWindow*> stack{this};
        while (!stack.empty()) {
            SWindow* w = stack.back();
            stack.pop_back();
            if (w->IsFocusable() && w->IsVisible(TRUE) && !w->IsDisabled(TRUE))
                order.push_back(w);
            for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
                stack.push_back(w->GetChild(i));
        }
        if (order.empty())
            return false;
        // With focusable A, B and C in tree order, Tab from C wraps to A and Shift+Tab from A
        // wraps to C; if the focus is not in the list, Tab picks A and Shift+Tab picks C.
        auto it = std::find(order.begin(), order.end(), m_pFocus);
        if (mods & SAccelKey::kShift)
            SetFocusWnd(it == order.end() || it == order.begin() ? order.back() : *(it - 1));
        else
            SetFocusWnd(it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1));
        return true;
    }
    return false;
}

void SHostWnd::PostImeComposition(const SStringW& text, int cursor) {
    // Each composition is queued under a fresh sequence number carried in wParam, which the
    // WM_KIT_IMECOMPOSITION handler matches; if the post fails, the entry is removed again.
    m_imeQueue.push_back(ImeComposition{++m_imeSeq, text, cursor});
    if (!PostMessage(WM_KIT_IMECOMPOSITION, m_imeSeq, 0))
        m_imeQueue.pop_back();
}

CRect SHostWnd::GetImeCaretRect() const {
    return m_pFocus && !m_pFocus->IsDisabled(TRUE) ? m_pFocus->GetImeCaretRect() : CRect();
}

void SHostWnd::SetFocusWnd(SWindow* wnd) {
    if (wnd == m_pFocus)
        return;
    SWindow* old = m_pFocus;
    m_pFocus = wnd;
    if (old)
        old->OnKillFocus();
    // If OnKillFocus moved the focus elsewhere, `wnd` gets no OnSetFocus.
    if (wnd && m_pFocus == wnd)
        wnd->OnSetFocus();
}

}  // namespace SOUI
