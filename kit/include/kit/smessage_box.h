// The kit's message box: a modal dialog built from the kit's own layout
// "LAYOUT:SYS_XML_MSGBOX", with button texts from the translator (context
// "messagebox": "ok", "cancel", "retry"). It may be called from any thread: a
// caller off the UI thread waits until the box has been closed on the UI
// thread (0 when there is no UI loop any more). Returns IDOK, IDCANCEL or IDRETRY.
//
// Without an application (before the kit is set up, or in a process that never
// sets it up) MessageBoxW in win_api.h shows the box through the standalone
// presenter: the SDL backend installs one that opens a small real window on a
// display. Every standalone box is recorded (SStandaloneMessageBoxes); a test
// answers it beforehand with SUiDriver::OnNextStandaloneMessageBox. With no
// presenter, or none that can show it, the box is answered at once: IDOK for
// MB_OK, else IDCANCEL.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kit/shost_dialog.h"

namespace SOUI {

int SMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Shows a box with no application; returns the button id, or 0 when it could
// not be shown (no display).
using SStandaloneMessageBoxPresenter =
    std::function<int(const SStringW& text, const SStringW& caption, UINT type)>;

// The standalone boxes of the process (thread-safe).
class SStandaloneMessageBoxes {
public:
    using Answer = std::function<int(const SStringW& text, const SStringW& caption)>;

    // Replaces the presenter (empty: none).
    static void SetPresenter(SStandaloneMessageBoxPresenter presenter);
    // Records the box and answers it: a queued answer first, then the
    // presenter, then the default answer.
    static int Show(const SStringW& text, const SStringW& caption, UINT type);
    // Answers the next standalone box (before it is shown).
    static void QueueAnswer(Answer answer);
    // Caption and text of every standalone box so far.
    static std::vector<std::pair<SStringW, SStringW>> Log();
    static void ClearLog();
};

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
