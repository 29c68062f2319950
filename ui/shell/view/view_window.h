// A kit window with a view: binds the view to the window's handle when the window is created
// and detaches it when the window is destroyed (before the handle goes).
//
//   class CLoginDlg : public TViewWindow<SOUI::SHostDialog> {
//   public:
//       CLoginDlg()
//           : TViewWindow(L"LAYOUT:XML_LOGIN", kForwardLoginResult | kForwardUpdateCheck) {}
//       // WM_INITDIALOG: RegisterView(ViewSlot::kLogin); ...
//   };
//
// A window that handles WM_CREATE or WM_DESTROY in its own map lets the message go on to the
// kit (SetMsgHandled(FALSE)), as the kit needs it too.
#pragma once

#include "kit/shost_wnd.h"
#include "ui/shell/view/window_view.h"

template <class TBase>
class TViewWindow : public TBase, public CWindowView {
public:
    TViewWindow(LPCWSTR layoutKey, unsigned forwards) : TBase(layoutKey), CWindowView(forwards) {}
    ~TViewWindow() override { DetachView(); }

protected:
    LRESULT HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_DESTROY)
            DetachView();
        const LRESULT result = TBase::HandleKitMessage(msg, wp, lp);
        if (msg == WM_CREATE && this->m_hWnd)
            BindViewWindow(this->m_hWnd);
        return result;
    }
};
