// Pop-up menus from menu resources:
//   <menu><item id="3">切换用户</item><sep/><item id="1" icon="2">退出</item></menu>
// ("text" may also be an attribute). TrackPopupMenu runs a nested loop (calls
// sent from other threads are still serviced) until an item is chosen or the
// menu is dismissed; the choice is then posted to the owner as WM_COMMAND with
// the item id in the low word and 0 in the high word, or returned with
// TPM_RETURNCMD. A dismissed menu delivers nothing.
#pragma once

#include <vector>

#include <pugixml.hpp>

#include "kit/rect.h"
#include "kit/sstring.h"

namespace SOUI {

constexpr UINT TPM_RETURNCMD = 0x0100;

struct SMenuItemInfo {
    UINT id = 0;
    SStringW text;
    int icon = -1;
    bool separator = false;
};

class SMenu {
public:
    SMenu() = default;
    virtual ~SMenu() = default;

    // Loads "TYPE:name", or a bare name as type SMENU; replaces the items.
    BOOL LoadMenu(const SStringW& key);
    // Takes the items of a menu element; replaces the items.
    BOOL LoadMenu(pugi::xml_node menu);
    // Shows the menu at (x, y) in screen coordinates. Returns the chosen id with
    // TPM_RETURNCMD, else TRUE when an item was chosen (0 when dismissed).
    UINT TrackPopupMenu(UINT flags, int x, int y, HWND owner);
    const std::vector<SMenuItemInfo>& GetItems() const { return m_items; }
    CPoint GetLastPopupPoint() const { return m_ptLast; }

protected:
    virtual LPCWSTR DefaultType() const { return L"SMENU"; }

private:
    std::vector<SMenuItemInfo> m_items;
    CPoint m_ptLast;
};

class SMenuEx : public SMenu {
public:
    UINT TrackPopupMenu(UINT flags, int x, int y, HWND owner, int scale = 100);

protected:
    LPCWSTR DefaultType() const override { return L"SMENUEX"; }
};

}  // namespace SOUI
