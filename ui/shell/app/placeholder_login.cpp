#include "ui/shell/app/placeholder_login.h"

#include "core/client_facade.h"
#include "ui/shell/app/kit_setup.h"
#include "ui/shell/boxes/tip_box.h"

INT_PTR PlaceholderLoginDialog(CKitSetup& /*kit*/) {
    CTipBox box(TIPBOX_MESSAGE, L"程序已启动。\n登录窗口尚未接入。");
    // A second start brings this window forward, as it will the login dialog.
    CClientFacade* facade = CClientFacade::GetInstance();
    facade->WriteMainWindowHandle(box.Create(0));
    box.DoModal(0);
    facade->WriteMainWindowHandle(0);
    return IDCANCEL;
}
