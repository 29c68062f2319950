// Closing a window to the tray. Where a tray manager shows the window's icon the window is
// minimised and hidden; where none runs it is only minimised, so the window can always be
// brought back.
#pragma once

#include "kit/shost_wnd.h"

void HideToTray(SOUI::SHostWnd& wnd);
