#include "ui/shell/boxes/tip_box314.h"

#include "kit/sevents.h"

using namespace SOUI;

// The page shows fixed texts: the kind and the text are not used.
CTipBox314::CTipBox314(int, const SStringW&) : SHostDialog(L"LAYOUT:XML_TIPBOX314") {}

BOOL CTipBox314::_HandleEvent(EventArgs* evt) {
    if (evt && evt->GetID() == EVT_CMD) {
        if (evt->nameFrom == L"btn_close") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (evt->nameFrom == L"btn_OK" || evt->nameFrom == L"btn_OK_time") {
            EndDialog(IDOK);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(evt);
}
