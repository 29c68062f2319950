// CBackBox: the confirmation box of "LAYOUT:XML_BACKBOX" with three fixed
// pages; the login dialog asks with it whether to install an update and
// reports a failed update (with a button that opens the web site's download
// page). Ends with 1 (OK) or 2 (cancel).
#pragma once

#include "kit/shost_dialog.h"

enum BackBoxPage : int {
    BACKBOX_STOP_PROXY = 0,
    BACKBOX_UPDATE_AVAILABLE = 1,
    BACKBOX_UPDATE_FAILED = 2,
};

class CBackBox : public SOUI::SHostDialog {
public:
    explicit CBackBox(int page);

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

private:
    int m_nPage;
};
