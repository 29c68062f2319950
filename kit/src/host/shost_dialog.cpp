/*
 * Runs a host window as a modal dialog. DoModal creates the window if needed, sends WM_INITDIALOG,
 * disables the owner's host and runs the application's message loop. The loop runs until EndDialog
 * sets `m_bEnded` or the window is gone; DoModal then re-enables the owner, destroys the dialog
 * and returns the code. EndDialog only records the result, and the loop's condition notices it.
 * Commands from children with id IDOK or IDCANCEL, and WM_CLOSE, end the dialog.
 */
#include "kit/shost_dialog.h"

#include <vector>

#include "kit/sapplication.h"
#include "kit/smessage_loop.h"

namespace SOUI {

SHostDialog::SHostDialog(LPCWSTR layoutKey) : SHostWnd(layoutKey) {}

SHostDialog::~SHostDialog() = default;

INT_PTR SHostDialog::DoModal(HWND owner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return -1;
    if (!m_hWnd && !Create(owner))
        return -1;
    m_bEnded = false;
    // The code starts as IDCANCEL, so a dialog whose window goes away without EndDialog returns
    // IDCANCEL.
    m_nRetCode = IDCANCEL;
    m_bModal = true;
    CenterWindow(owner);
    SendMessage(WM_INITDIALOG, 0, 0);
    // A dialog ended during WM_INITDIALOG is never shown.
    if (!m_bEnded && m_hWnd)
        ShowWindow(SW_SHOWNORMAL);
    SHostWnd* ownerHost = app->GetHost(owner);
    // With no owner host, TRUE is remembered, but nothing is re-enabled later because the host is
    // looked up again.
    const BOOL ownerWasEnabled = ownerHost ? ownerHost->EnableHost(FALSE) : TRUE;

    int quitCode = 0;
    app->GetMsgLoop().RunUntil(
        [this] { return m_bEnded || !m_hWnd; }, SMessageLoop::LoopKind::kModal,
        [this, app] {
            OnFirstIdle();
            if (m_bEnded || !m_hWnd)
                return;
            SModalInfo info;
            FillModalInfo(&info);
            INT_PTR result = 0;
            // FillModalInfo reports kDialog, so the hook's result ends the dialog only if
            // `info.kind` is something else after the hook has run.
            if (app->RunModalHook(info, &result) && info.kind != SModalInfo::kDialog)
                EndDialog(result);
        },
        [this] { OnModalTimeout(); }, &quitCode);

    m_bModal = false;
    // The owner is looked up again rather than reusing `ownerHost`, which may point to a destroyed
    // host.
    ownerHost = app->GetHost(owner);  // the owner may be gone by now
    if (ownerHost)
        ownerHost->EnableHost(ownerWasEnabled);
    const INT_PTR code = m_nRetCode;
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    if (ownerHost && ownerHost->IsWindowVisible())
        app->SetActiveWindow(owner);
    return code;
}

void SHostDialog::EndDialog(INT_PTR code) {
    // Only the first call counts; later codes are ignored.
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_nRetCode = code;
}

BOOL SHostDialog::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        if (evt->idFrom == IDOK) {
            EndDialog(IDOK);
            return TRUE;
        }
        if (evt->idFrom == IDCANCEL) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT SHostDialog::HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        EndDialog(IDCANCEL);
        return 0;
    }
    return SHostWnd::HandleKitMessage(msg, wp, lp);
}

bool SHostDialog::OnHostKeyDown(UINT vk, UINT mods) {
    if (SHostWnd::OnHostKeyDown(vk, mods))
        return true;
    if (mods != 0 || (vk != VK_RETURN && vk != VK_ESCAPE))
        return false;
    // Enter and Escape press the child with id 1 or 2, never end the dialog
    // by themselves.
    const int id = vk == VK_RETURN ? IDOK : IDCANCEL;
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        // Depth-first pre-order: children are pushed in reverse so the first child is tried first.
        // The dialog itself is skipped, and the first match that accepts the press stops the
        // search.
        if (w != this && w->GetID() == id && w->OnAcceleratorPressed())
            return true;
        for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(w->GetChild(i));
    }
    return false;
}

void SHostDialog::FillModalInfo(SModalInfo* info) {
    info->kind = SModalInfo::kDialog;
    info->dialog = this;
}

}  // namespace SOUI
