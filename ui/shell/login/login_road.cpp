/*
 * Keeps the one login dialog of the run in a function-local static, so it lives from
 * RunLoginDialog until DestroyLoginDialog while GetLoginDialog hands out a non-owning pointer in
 * between. EndRunForUpdate asks the controller's core to close the main window first, and closes
 * the login dialog only when the core is absent or declines.
 */
#include "ui/shell/login/login_road.h"

#include <memory>

#include "core/client_core.h"
#include "core/client_facade.h"
#include "ui/shell/login/login_dlg.h"

namespace {

std::unique_ptr<CLoginDlg>& Dialog() {
    static std::unique_ptr<CLoginDlg> dialog;
    return dialog;
}

}  // namespace

INT_PTR RunLoginDialog(CKitSetup& /*kit*/) {
    // Assigning the new dialog deletes any dialog left over from an earlier run.
    Dialog() = std::make_unique<CLoginDlg>();
    return Dialog()->DoModal(0);
}

void DestroyLoginDialog() {
    Dialog().reset();
}

CLoginDlg* GetLoginDialog() {
    return Dialog().get();
}

void EndRunForUpdate() {
    CClientCore* core = CClientFacade::GetInstance()->GetCore();
    if (core && core->ExitMainWindowForUpdate())
        return;
    // The close button's path runs only while the native window still exists.
    if (CLoginDlg* dialog = Dialog().get(); dialog && dialog->IsWindow())
        dialog->OnClose();
}
