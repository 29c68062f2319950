/*
 * Minimises a window, and also hides it only when the application's tray is available.
 */
#include "ui/shell/main/main_tray.h"

#include "kit/sapplication.h"
#include "kit/stray.h"

void HideToTray(SOUI::SHostWnd& wnd) {
    wnd.ShowWindow(SW_MINIMIZE);
    SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr();
    if (app && app->GetTray().IsAvailable())
        wnd.ShowWindow(SW_HIDE);
}
