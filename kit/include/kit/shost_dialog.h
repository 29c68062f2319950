// SHostDialog: a modal dialog.
//
// DoModal creates the window (when it is not yet), centres it, sends
// WM_INITDIALOG, shows it, disables the owner and runs a nested loop until
// EndDialog; then it enables the owner, destroys the window (the controls are
// released) and returns the code. Dialogs nest, and their loops service calls
// sent from other threads. A command from the control with id 1 ends the
// dialog with 1, from id 2 with 2; WM_CLOSE ends it with 2. Keys: accelerators
// first; Enter and Escape then at most click a visible, enabled child with id
// 1 or 2 - they never end a dialog by themselves.
#pragma once

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"

namespace SOUI {

class SHostDialog : public SHostWnd {
    SOUI_CLASS_NAME(SHostDialog, SHostWnd, L"hostdialog")
public:
    explicit SHostDialog(LPCWSTR layoutKey = nullptr);
    ~SHostDialog() override;

    INT_PTR DoModal(HWND owner = 0);
    // Ends the modal loop with the code (kept for the first call).
    void EndDialog(INT_PTR code);
    void OnOK() { EndDialog(IDOK); }
    void OnCancel() { EndDialog(IDCANCEL); }
    bool IsModalRunning() const { return m_bModal; }

    BOOL _HandleEvent(EventArgs* evt) override;

protected:
    LRESULT HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    bool OnHostKeyDown(UINT vk, UINT mods) override;
    // What the modal loop tells the hooks (message boxes override it).
    virtual void FillModalInfo(SModalInfo* info);
    // A modal loop nobody answered: ends with IDCANCEL.
    virtual void OnModalTimeout() { EndDialog(IDCANCEL); }
    // Once, when the modal loop first has nothing left to do: the dialog is shown and its
    // first frame painted (and on the screen, when there is one). Before the hooks run.
    virtual void OnFirstIdle() {}

    bool m_bModal = false;
    bool m_bEnded = false;
    INT_PTR m_nRetCode = IDCANCEL;
};

}  // namespace SOUI
