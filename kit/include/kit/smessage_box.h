// The kit's message box: a modal dialog built from the kit's own layout
// "LAYOUT:SYS_XML_MSGBOX", with button texts from the translator (context
// "messagebox": "ok", "cancel", "retry"). It may be called from any thread: a
// caller off the UI thread waits until the box has been closed on the UI
// thread (0 when there is no UI loop any more). Returns IDOK, IDCANCEL or IDRETRY.
#pragma once

#include "kit/shost_dialog.h"

namespace SOUI {

int SMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

class SMessageBoxDlg : public SHostDialog {
    SOUI_CLASS_NAME(SMessageBoxDlg, SHostDialog, L"messagebox")
public:
    SMessageBoxDlg(const SStringW& text, const SStringW& caption, UINT type);

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(EventArgs* evt) override;

protected:
    void FillModalInfo(SModalInfo* info) override;

private:
    SStringW m_text;
    SStringW m_caption;
    UINT m_type;
};

}  // namespace SOUI
