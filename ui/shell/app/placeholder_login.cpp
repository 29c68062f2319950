#include "ui/shell/app/placeholder_login.h"

#include "kit/smessage_box.h"
#include "ui/shell/app/kit_setup.h"

INT_PTR PlaceholderLoginDialog(CKitSetup& kit) {
    SOUI::SStringW title = kit.App().GetString(L"title");
    if (title.IsEmpty())
        title = L"棱枫代理";
    SOUI::SMessageBox(0, L"程序已启动，登录窗口尚未接入。", title.c_str(), MB_OK);
    return IDCANCEL;
}
