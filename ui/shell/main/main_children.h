// The windows the main window owns beside the account menu: the information window, the member
// centre, the two off-line windows and the notice pop-up. The main window creates them at its
// initialisation (with itself as owner), reaches them only through this interface and deletes
// them when it goes. The default does nothing, so the main window runs before those windows
// exist; the program installs the real set, tests a recording one.
#pragma once

#include <functional>
#include <memory>

#include "kit/rect.h"
#include "kit/wtypes.h"

class IMainChildren {
public:
    virtual ~IMainChildren() = default;

    // Creates the information window (shown beside the owner) and then the member centre, the
    // off-line windows and the notice pop-up (hidden), each with owner as its owner.
    virtual void CreateInforWindow(HWND /*owner*/) {}
    virtual void CreateOtherWindows(HWND /*owner*/) {}
    // The windows go, in creation order.
    virtual void DestroyAll() {}
    // Every window of the set hides at once (the exit, before its steps).
    virtual void HideAll() {}

    // --- information window ---
    // Moves it to (x, y), keeping its size.
    virtual void MoveInfor(int /*x*/, int /*y*/) {}
    // Its size (empty before it exists).
    virtual SOUI::CSize InforSize() const { return SOUI::CSize(); }
    virtual bool IsInforVisible() const { return false; }
    // Shows a page (0 node list, 1 settings), sliding the window in when hidden.
    virtual void ShowInforPage(int /*page*/) {}
    // Slides the window out and hides it.
    virtual void HideInfor() {}
    // The proxy log page and the service page, sliding in when hidden.
    virtual void ShowInforLog() {}
    virtual void ShowInforService() {}

    // --- member centre ---
    // Selects a page of the member centre (0 plans, 1 phone, 2 password, 3 pay records) and
    // shows it with its slide when hidden.
    virtual void ShowMemberPage(int /*page*/) {}

    // --- off-line windows ---
    // COffLineWnd with g_strOfflineTip, placed from g_nMainWndLeft / g_nMainWndTop.
    virtual void ShowOffline(HWND /*owner*/) {}
    virtual void HideOffline() {}
    // COffLineWnd200: the kick for a log-in on another device.
    virtual void ShowOffline200(HWND /*owner*/) {}
};

// The set the program's main window uses (empty: the default above).
using MainChildrenFactory = std::function<std::unique_ptr<IMainChildren>()>;
void SetMainChildrenFactory(MainChildrenFactory factory);
std::unique_ptr<IMainChildren> MakeMainChildren();
