// The two list adapters of the pay-records page: CStutasAdapter_pay feeds the rows of the status
// combo ("状态", "未付款", "已付款") and turns a chosen row into a new filter; CPayRecordsManage
// feeds the records of the shown page, with a "复制" button per row that shows while the mouse
// is over the row's order number (or the button itself) and copies that number. Rows keep their
// index, never the address of a record.
#pragma once

#include <vector>

#include "kit/slist_view.h"

class CMemberCenter;

class CStutasAdapter_pay : public SOUI::SAdapterBase {
public:
    explicit CStutasAdapter_pay(CMemberCenter* owner) : m_pOwner(owner) {}

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;
    SOUI::SStringW getItemDesc(int position) override;

    bool OnItemClick(SOUI::EventArgs* evt);

private:
    CMemberCenter* m_pOwner;
};

class CPayRecordsManage : public SOUI::SAdapterBase {
public:
    CPayRecordsManage(CMemberCenter* owner, SOUI::SListView* list)
        : m_pOwner(owner), m_pList(list) {}

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

    bool OnCopyClick(SOUI::EventArgs* evt);
    bool OnOrderHover(SOUI::EventArgs* evt);
    bool OnOrderLeave(SOUI::EventArgs* evt);

private:
    void ShowCopyButton(int row, bool shown);

    CMemberCenter* m_pOwner;
    SOUI::SListView* m_pList;
    // The copy button of each row, by row index.
    std::vector<SOUI::SWindow*> m_vecCopyButtons;
};
