// What the program's modal boxes share: showing one page of their tab control.
#pragma once

#include "kit/shost_wnd.h"

// Shows page `page` of the tab control `tabName` under root (nothing when
// either is missing).
void ShowBoxPage(SOUI::SWindow& root, const wchar_t* tabName, int page);
