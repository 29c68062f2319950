// The program: the entry with the windows that exist so far.
#include <string>
#include <vector>

#include "kit/sobj_factory.h"
#include "platform/dll_search.h"
#include "platform/library_env.h"
#include "platform/process.h"
#include "ui/member/member_center_pay.h"
#include "ui/member/qr_ctrl.h"
#include "ui/shell/app/app_entry.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/login/login_road.h"
#include "ui/shell/main/main_dlg.h"

// The main window's child windows (program_children.cpp).
void InstallProgramChildren();

namespace {

// Before any other initialiser of the program runs (the lowest priority number a program may
// take): the variables the libraries read leave the environment, and DLLs by name come from
// the system folder only.
__attribute__((constructor(101))) void SecureStart() {
    plat::ClearLibraryEnvironment();
    plat::LimitDllSearchToSystemFolder();
}

std::vector<std::wstring> g_args;
const SOUI::TplSObjectFactory<SQrCtrl> g_qrCtrlFactory;

}  // namespace

int WinMain(void* /*instance*/, void* /*prevInstance*/, char* /*cmdLine*/, int /*showCmd*/) {
    AppWindows windows;
    windows.qrCtrlFactory = &g_qrCtrlFactory;
    CTipBox::SetMemberCentreRunner([] {
        CMemberCenter_pay memberCentre;
        memberCentre.DoModal(0);
    });
    windows.runLoginDialog = RunLoginDialog;
    windows.destroyLoginDialog = DestroyLoginDialog;
    windows.endRunForUpdate = EndRunForUpdate;
    windows.runMainWindow = [](SOUI::SApplication& app) {
        InstallProgramChildren();
        CMainDlg mainDlg;
        return RunMainWindowLoop(mainDlg, app);
    };
    return RunApp(g_args, windows);
}

int main() {
    g_args = plat::CommandLineArguments();
    return WinMain(nullptr, nullptr, nullptr, 1);
}
