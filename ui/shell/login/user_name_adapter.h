// CUserNameAdapter: the rows of the login page's account box, one per saved account, most
// recent first. It reads the controller's saved-account list each time the list asks and keeps
// no copy; a row's delete button holds the row's index.
#pragma once

#include "core/account_info.h"
#include "kit/slist_view.h"

class CLoginDlg;

class CUserNameAdapter : public SOUI::SAdapterBase {
public:
    explicit CUserNameAdapter(CLoginDlg* owner) : m_pOwner(owner) {}
    ~CUserNameAdapter() override;

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;
    // Fills the log-in page from account `position` and gives its name to the account box.
    SOUI::SStringW getItemDesc(int position) override;

    bool OnDeleteClick(SOUI::EventArgs* evt);
    bool OnItemPanelClick(SOUI::EventArgs* evt);

private:
    // The saved account at a position; false when there is none.
    static bool AccountAt(int position, AccountInfo* out);

    CLoginDlg* m_pOwner;
};
