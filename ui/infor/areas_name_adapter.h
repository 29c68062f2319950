// The province and city drop-down lists of the information window. The province list shows
// the controller's provinces; the city list the cities of the chosen province, rebuilt into the
// window's copy at each count. A row keeps its index (the lists may be rebuilt); a row of an
// index the list no longer has does nothing.
#pragma once

#include "kit/slist_view.h"

class CInforDlg;

class CAreasNameAdapter : public SOUI::SAdapterBase {
public:
    explicit CAreasNameAdapter(CInforDlg* owner) : m_pOwner(owner) {}
    ~CAreasNameAdapter() override = default;

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;
    SOUI::SStringW getItemDesc(int position) override;

    bool OnItemClick(SOUI::EventArgs* evt);

private:
    CInforDlg* m_pOwner;
};

class CAreasShiNameAdapter : public SOUI::SAdapterBase {
public:
    explicit CAreasShiNameAdapter(CInforDlg* owner) : m_pOwner(owner) {}
    ~CAreasShiNameAdapter() override = default;

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;
    // Also makes the city shown the chosen one.
    SOUI::SStringW getItemDesc(int position) override;

    bool OnItemClick(SOUI::EventArgs* evt);

private:
    CInforDlg* m_pOwner;
};
