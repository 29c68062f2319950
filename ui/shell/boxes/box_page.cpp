/*
 * Selects a tab page by name under a root window, and skips the call quietly when the tab control
 * is missing.
 */
#include "ui/shell/boxes/box_page.h"

#include "kit/stab_ctrl.h"

void ShowBoxPage(SOUI::SWindow& root, const wchar_t* tabName, int page) {
    if (auto* tab = root.FindChildByName2<SOUI::STabCtrl>(tabName))
        tab->SetCurSel(page);
}
