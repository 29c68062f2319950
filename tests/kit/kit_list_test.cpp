// Lists and combos over adapters.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Rows of names with a delete button, as the saved-account drop-down has them.
class NamesAdapter : public SAdapterBase {
public:
    explicit NamesAdapter(std::vector<SStringW> names, bool* destroyed = nullptr)
        : names(std::move(names)), m_destroyed(destroyed) {}
    ~NamesAdapter() override {
        if (m_destroyed)
            *m_destroyed = true;
    }

    std::vector<SStringW> names;
    int counts = 0;
    std::vector<int> views;
    std::vector<int> descs;
    std::vector<SWindow*> panels;
    SListView* list = nullptr;
    int selAtDelete = -2;

    int getCount() override {
        ++counts;
        return static_cast<int>(names.size());
    }
    void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
        views.push_back(position);
        if (pItem->GetChildrenCount() == 0)
            pItem->InitFromXml(xmlTemplate);
        if (static_cast<size_t>(position) >= panels.size())
            panels.resize(static_cast<size_t>(position) + 1);
        panels[static_cast<size_t>(position)] = pItem;
        pItem->FindChildByID(1)->SetWindowText(names[static_cast<size_t>(position)].c_str());
        SWindow* del = pItem->FindChildByID(2);
        del->SetUserData(static_cast<ULONG_PTR>(position));
        del->subscribeEvent(EVT_CMD, Subscriber(&NamesAdapter::OnDelete, this));
        pItem->subscribeEvent(EVT_ITEMPANEL_CLICK, Subscriber(&NamesAdapter::OnPanelClick, this));
    }
    SStringW getItemDesc(int position) override {
        descs.push_back(position);
        return names[static_cast<size_t>(position)];
    }
    bool OnDelete(EventArgs* e) {
        auto* wnd = dynamic_cast<SWindow*>(e->sender);
        if (list)
            selAtDelete = list->GetSel();
        names.erase(names.begin() + static_cast<long>(wnd->GetUserData()));
        notifyDataSetChanged();  // from inside the row's own handler
        return true;
    }
    bool OnPanelClick(EventArgs* e) {
        auto* evt = EventCast<EventItemPanelClick>(e);
        auto* panel = dynamic_cast<SItemPanel*>(e->sender);
        SWindow* under = panel->SwndFromPoint(evt->pt);
        if (under && under->GetID() == 2)
            e->bubbleUp = FALSE;
        return true;
    }

private:
    bool* m_destroyed;
};

const char* kListLayout = R"(<SOUI size="300,400"><root>
    <listview name="list" pos="0,0" size="200,200">
      <template itemHeight="40" colorHover="#F3F3F3" colorSelected="#43BFFF">
        <text id="1" pos="0,0" size="150,40"/>
        <imgbtn id="2" name="del" pos="160,10" size="20,20"/>
      </template>
    </listview>
    <comboview name="cbx_account" pos="0,250" size="200,30" dropHeight="120">
      <editstyle cueText=" 帐号"/>
      <liststyle><template itemHeight="40"><text id="1" pos="0,0" size="150,40"/>
        <imgbtn id="2" pos="160,10" size="20,20"/></template></liststyle>
    </comboview>
    </root></SOUI>)";

class HostMap : public SHostDialog {
public:
    HostMap() : SHostDialog(L"LAYOUT:list") {}
    std::vector<int> ids;
    int wrappedCommands = 0;
    BOOL _HandleEvent(EventArgs* evt) override {
        ids.push_back(evt->GetID());
        if (auto* panel = EventCast<EventOfPanel>(evt))
            wrappedCommands += panel->pOrgEvt->GetID() == EVT_CMD;
        return SHostDialog::_HandleEvent(evt);
    }
};

TEST_F(KitTest, EveryDataChangeBindsTheRowsAgainReusingPanels) {
    AddLayout(L"list", kListLayout);
    HostMap host;
    ASSERT_NE(host.Create(0), 0u);
    auto* list = host.FindChildByName2<SListView>(L"list");
    ASSERT_NE(list, nullptr);
    auto* adapter = new NamesAdapter({L"a", L"b", L"c"});
    list->SetAdapter(adapter);
    adapter->Release();
    EXPECT_EQ(adapter->views, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->GetItemCount(), 3);
    SWindow* panel1 = list->GetItemPanel(1);
    EXPECT_EQ(panel1->GetWindowRect(), CRect(0, 40, 200, 80));
    EXPECT_EQ(panel1->FindChildByID(1)->GetWindowText(), L"b");
    // Row controls are found from their row, not from outside it.
    EXPECT_EQ(host.FindChildByName(L"del"), nullptr);
    EXPECT_NE(panel1->FindChildByName(L"del"), nullptr);

    adapter->views.clear();
    adapter->names.push_back(L"d");
    adapter->notifyDataSetChanged();
    EXPECT_EQ(adapter->views, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list->GetItemPanel(1), panel1);

    adapter->names.resize(1);
    adapter->notifyDataSetChanged();
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemPanel(1), nullptr);
    EXPECT_FALSE(panel1->IsVisible(FALSE));  // kept for later, hidden
}

TEST_F(KitTest, OnlyRowsThatFitAreBoundUntilAskedFor) {
    AddLayout(L"list", kListLayout);
    HostMap host;
    ASSERT_NE(host.Create(0), 0u);
    auto* list = host.FindChildByName2<SListView>(L"list");
    ASSERT_NE(list, nullptr);
    std::vector<SStringW> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(SStringW(std::to_wstring(i).c_str()));
    auto* adapter = new NamesAdapter(names);
    list->SetAdapter(adapter);
    adapter->Release();
    // 200 px of 40 px rows: five rows are bound, the count is the adapter's.
    EXPECT_EQ(adapter->views, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->GetItemCount(), 1000);
    EXPECT_TRUE(list->IsItemBound(4));
    EXPECT_FALSE(list->IsItemBound(5));
    auto rt = driver->Render(host);
    EXPECT_NE(rt->FindText(L"4"), nullptr);
    EXPECT_EQ(rt->FindText(L"5"), nullptr);

    // A row below them is bound when asked for, in its place.
    adapter->views.clear();
    SItemPanel* far = list->GetItemPanel(900);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(adapter->views, (std::vector<int>{900}));
    EXPECT_EQ(far->GetItemIndex(), 900);
    // (The rows overflow: they leave the scroll bar's 8 px at the right edge.)
    EXPECT_EQ(far->GetWindowRect(), CRect(0, 36000, 192, 36040));
    EXPECT_EQ(far->FindChildByID(1)->GetWindowText(), L"900");
    EXPECT_EQ(list->GetItemPanel(900), far);
    EXPECT_EQ(adapter->views.size(), 1u);

    // A data change binds the rows that fit afresh; the far row waits to be asked again.
    adapter->views.clear();
    adapter->names[900] = L"new";
    adapter->notifyDataSetChanged();
    EXPECT_EQ(adapter->views, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(list->IsItemBound(900));
    EXPECT_FALSE(far->IsVisible(FALSE));
    EXPECT_EQ(list->GetItemPanel(900)->FindChildByID(1)->GetWindowText(), L"new");

    // Laid out taller, the list binds the rows that now fit.
    adapter->views.clear();
    list->SetAttribute(L"size", L"200,300");
    list->UpdateLayout();
    EXPECT_EQ(adapter->views, (std::vector<int>{5, 6, 7}));  // the eighth shows in part
    EXPECT_EQ(list->GetItemPanel(6)->GetWindowRect(), CRect(0, 240, 192, 280));
}

TEST_F(KitTest, ListHoldsItsAdapterReference) {
    AddLayout(L"list", kListLayout);
    bool firstGone = false, secondGone = false;
    {
        HostMap host;
        ASSERT_NE(host.Create(0), 0u);
        auto* list = host.FindChildByName2<SListView>(L"list");
        auto* first = new NamesAdapter({L"a"}, &firstGone);
        list->SetAdapter(first);
        EXPECT_EQ(first->RefCount(), 2);
        first->Release();
        EXPECT_FALSE(firstGone);
        auto* second = new NamesAdapter({L"b"}, &secondGone);
        list->SetAdapter(second);  // the old adapter is released
        second->Release();
        EXPECT_TRUE(firstGone);
        EXPECT_FALSE(secondGone);
        host.DestroyWindow();
        driver->PumpIdle();
    }
    EXPECT_TRUE(secondGone);
}

TEST_F(KitTest, RowHandlerMayChangeTheDataItIsShowing) {
    AddLayout(L"list", kListLayout);
    HostMap host;
    ASSERT_NE(host.Create(0), 0u);
    auto* list = host.FindChildByName2<SListView>(L"list");
    auto* adapter = new NamesAdapter({L"a", L"b", L"c"});
    adapter->list = list;
    list->SetAdapter(adapter);
    adapter->Release();
    // Deleting the last row from its own button: the panel survives its handler.
    SWindow* lastDel = list->GetItemPanel(2)->FindChildByID(2);
    EXPECT_TRUE(driver->ClickWindow(lastDel));
    EXPECT_EQ(adapter->names, (std::vector<SStringW>{L"a", L"b"}));
    EXPECT_EQ(list->GetItemCount(), 2);
    // The press on the delete button cleared bubbleUp: no row was selected.
    EXPECT_EQ(adapter->selAtDelete, -1);
    EXPECT_EQ(list->GetSel(), -1);
    // The host's event map gets row commands wrapped, never as a plain command
    // from id 2 (which would end the dialog).
    EXPECT_EQ(host.wrappedCommands, 1);
    EXPECT_EQ(std::count(host.ids.begin(), host.ids.end(), EVT_CMD), 0);
    EXPECT_TRUE(host.IsWindow());
    // A press on the row itself selects it before any row command fires.
    driver->ClickWindow(list->GetItemPanel(1)->FindChildByID(1));
    EXPECT_EQ(list->GetSel(), 1);
    list->SetSel(0);
    driver->ClickWindow(list->GetItemPanel(1)->FindChildByID(2));
    EXPECT_EQ(list->GetSel(), 0);
}

TEST_F(KitTest, ComboShowsTheItemDescriptionOfItsSelection) {
    AddLayout(L"list", kListLayout);
    HostMap host;
    ASSERT_NE(host.Create(0), 0u);
    auto* combo = host.FindChildByName2<SComboView>(L"cbx_account");
    ASSERT_NE(combo, nullptr);
    auto* adapter = new NamesAdapter({L"alice", L"bob"});
    combo->GetListView()->SetAdapter(adapter);  // before any drop-down
    adapter->Release();
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetEditCtrl()->GetCueText(), L" 帐号");
    EXPECT_TRUE(combo->SetCurSel(1));
    EXPECT_EQ(adapter->descs, std::vector<int>{1});
    EXPECT_EQ(combo->GetWindowText(), L"bob");
    // The edit part draws it, and only it.
    auto rt = driver->Render(host);
    std::vector<SStringW> painters;
    for (const SRenderOp& op : rt->Ops())
        if (op.kind == SRenderOp::kText && op.text == L"bob")
            painters.push_back(op.painter);
    EXPECT_EQ(painters.size(), 1u);
    EXPECT_TRUE(combo->SetCurSel(-1));
    EXPECT_EQ(combo->GetWindowText(), L"");
    EXPECT_EQ(combo->GetCurSel(), -1);

    // A pick in the drop-down selects, fills the edit and closes on release.
    EXPECT_TRUE(driver->DropDownPick(host, L"cbx_account", 0));
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetWindowText(), L"alice");
    EXPECT_FALSE(combo->IsDropped());
    // The delete button of a row neither selects nor fills.
    combo->DropDown();
    ASSERT_TRUE(combo->IsDropped());
    driver->ClickWindow(combo->GetListView()->GetItemPanel(1)->FindChildByID(2));
    EXPECT_EQ(adapter->names, std::vector<SStringW>{L"alice"});
    EXPECT_EQ(combo->GetWindowText(), L"alice");
    EXPECT_EQ(combo->GetCurSel(), 0);
    // A press outside closes the drop-down.
    driver->ClickAt(host, CPoint(290, 390));
    EXPECT_FALSE(combo->IsDropped());
}

}  // namespace
