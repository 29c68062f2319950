// CTipBox314: the taller message box of "LAYOUT:XML_TIPBOX314" (expired
// membership with the free-trial QR code). Built like CTipBox; "btn_close"
// ends it with 2, "btn_OK" and "btn_OK_time" with 1. No caller opens it yet.
#pragma once

#include "kit/shost_dialog.h"

class CTipBox314 : public SOUI::SHostDialog {
public:
    CTipBox314(int kind, const SOUI::SStringW& text);

    BOOL _HandleEvent(SOUI::EventArgs* evt) override;
};
