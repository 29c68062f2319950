// CUserNameMenu: the drop-down panel under the main window's user name
// ("LAYOUT:XML_usename_xiala"): the user and the membership expiry, the customer-service chat,
// the four member-centre pages and the log-out. The main window creates it hidden, moves it
// with itself and shows or hides it on a click of the user name.
#pragma once

#include "kit/shost_wnd.h"

class IMainChildren;

class CUserNameMenu : public SOUI::SHostWnd {
public:
    // children: where the member-centre pages open.
    explicit CUserNameMenu(IMainChildren* children);

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // Rewrites the expiry text (at every opening).
    void RefreshExpiry();
    void HidePanel();

    int m_bShown = 0;

private:
    IMainChildren* m_pChildren;
    SOUI::SWindow* m_pUserNameText = nullptr;
    SOUI::SWindow* m_pExpiryText = nullptr;
};
