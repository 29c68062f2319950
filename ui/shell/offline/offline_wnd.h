// The off-line windows the main window puts over itself when the service is lost without the
// user asking: COffLineWnd ("LAYOUT:xml_offline") shows the text the main window chose (a
// dropped tunnel, a failed dial with the code its event carried, a changed password, after
// which closing restarts the client); COffLineWnd200 ("LAYOUT:xml_offline200") tells that the
// account logged in on another device, with a link to the member centre's password page.
// Both are created hidden by their owner, placed from g_nMainWndLeft / g_nMainWndTop and stay
// topmost until closed.
#pragma once

#include <functional>

#include "kit/shost_wnd.h"
#include "kit/stab_ctrl.h"

// What both windows share: page 0 at initialisation, the owner brought back on close.
class COffLineWndBase : public SOUI::SHostWnd {
public:
    // A close from the system does what "btn_close" does (the main window keeps the window).
    explicit COffLineWndBase(LPCWSTR layoutKey) : SHostWnd(layoutKey) {
        SetCloseCommand(L"btn_close");
    }

    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& lResult) override;
    int IsInitialised() const { return m_bInitialised; }

protected:
    // Keeps the owner, logs, selects page 0 and places the window topmost.
    void Place(HWND owner, int x, int y, int cx, int cy, UINT flags);
    // Hides the window and brings the owner to the foreground.
    void HideToOwner();

private:
    int m_bInitialised = 0;
    HWND m_hOwner = 0;
    SOUI::STabCtrl* m_pTab = nullptr;
};

class COffLineWnd : public COffLineWndBase {
public:
    COffLineWnd();
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // Shows g_strOfflineTip at (g_nMainWndLeft + 23, g_nMainWndTop + 247), topmost.
    void ShowOffline(HWND owner);
};

class COffLineWnd200 : public COffLineWndBase {
public:
    // Opens the member centre on a page (2: password); the owner supplies it.
    using MemberPageOpener = std::function<void(int page)>;
    explicit COffLineWnd200(MemberPageOpener openMemberPage = nullptr);
    BOOL _HandleEvent(SOUI::EventArgs* evt) override;

    // Shows the window at (g_nMainWndLeft + 38, g_nMainWndTop + 187), 300 x 200, topmost.
    void ShowOffline(HWND owner);

private:
    MemberPageOpener m_openMemberPage;
};
