/*
 * Implements a message box as a host dialog built from the "SYS_XML_MSGBOX" layout. At
 * WM_INITDIALOG it fills the text, the title and a set of translated buttons chosen from the MB_
 * type bits. A click on OK, Cancel or Retry ends the dialog with that button's ID. SMessageBox
 * runs the whole dialog through the current thread's message core, and it logs the box before
 * showing it. FillModalInfo exposes the same data to a modal hook.
 */
#include "kit/smessage_box.h"

#include "kit/sapplication.h"
#include "loop/msg_core.h"

namespace SOUI {

SMessageBoxDlg::SMessageBoxDlg(const SStringW& text, const SStringW& caption, UINT type)
    : SHostDialog(L"LAYOUT:SYS_XML_MSGBOX"), m_text(text), m_caption(caption), m_type(type) {}

BOOL SMessageBoxDlg::ProcessWindowMessage(HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg != WM_INITDIALOG)
        return FALSE;
    SApplication* app = SApplication::getSingletonPtr();
    m_strTitle = m_caption;  // the native window's title
    if (SWindow* text = FindChildByName(L"msgtext"))
        text->SetWindowText(m_text.c_str());
    if (SWindow* title = FindChildByName(L"msgtitle"))
        title->SetWindowText(m_caption.c_str());
    struct Button {
        const wchar_t* name;
        const wchar_t* word;
        bool shown;
    };
    // Only the MB_TYPEMASK bits pick buttons: MB_OK shows OK, MB_OKCANCEL shows OK and Cancel, and
    // MB_RETRYCANCEL shows Retry and Cancel. Any other kind shows none of these three.
    const UINT kind = m_type & MB_TYPEMASK;
    const Button buttons[] = {
        {L"btn_ok", L"ok", kind == MB_OK || kind == MB_OKCANCEL},
        {L"btn_retry", L"retry", kind == MB_RETRYCANCEL},
        {L"btn_cancel", L"cancel", kind == MB_OKCANCEL || kind == MB_RETRYCANCEL},
    };
    for (const Button& b : buttons)
        if (SWindow* wnd = FindChildByName(b.name)) {
            wnd->SetVisible(b.shown);
            if (app)
                wnd->SetWindowText(app->GetTranslator().Tr(L"messagebox", b.word).c_str());
        }
    return FALSE;  // the kit's dialog set-up follows
}

BOOL SMessageBoxDlg::_HandleEvent(EventArgs* evt) {
    // Only command events from these three IDs end the dialog, and the ID becomes the DoModal
    // result; all other events go unhandled.
    if (evt && evt->GetID() == EVT_CMD &&
        (evt->idFrom == IDOK || evt->idFrom == IDCANCEL || evt->idFrom == IDRETRY)) {
        EndDialog(evt->idFrom);
        return TRUE;
    }
    return FALSE;
}

void SMessageBoxDlg::FillModalInfo(SModalInfo* info) {
    info->kind = SModalInfo::kMessageBox;
    info->dialog = this;
    info->text = m_text;
    info->caption = m_caption;
    info->type = m_type;
}

int SMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const std::shared_ptr<detail::MsgCore> core = detail::CurrentMsgCore();
    // Without a message core on this thread no dialog is shown and 0 is returned.
    if (!core)
        return 0;
    const SStringW t(text), c(caption);
    // The dialog is built and run inside Invoke; without an application it returns 0. A negative
    // DoModal result is reported as 0.
    return static_cast<int>(core->Invoke([&]() -> LRESULT {
        SApplication* ui = SApplication::getSingletonPtr();
        if (!ui)
            return 0;
        ui->LogMessageBox(c, t);
        SMessageBoxDlg dlg(t, c, type);
        const INT_PTR result = dlg.DoModal(owner);
        return result < 0 ? 0 : result;
    }));
}

}  // namespace SOUI
