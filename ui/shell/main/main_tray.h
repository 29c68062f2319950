// Closing a window to the tray. Where a tray shows the window's icon the window is minimised
// and hidden; where none does (no tray manager on the display) it is only minimised, so the
// window can always be brought back.
#pragma once

#include <functional>

#include "kit/shost_wnd.h"

// Tells whether a tray shows icons now (empty: the kit's tray host, which always does).
void SetTrayShownProbe(std::function<bool()> probe);
bool IsTrayShown();

void HideToTray(SOUI::SHostWnd& wnd);
