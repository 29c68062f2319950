// Lists with more rows than fit: wheel, scroll bar, keys in a drop-down, rows
// scrolled into view, and binding limited to the rows in view.
#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

// Numbered rows; a click on a row's item fires its command, noted in picks.
class RowsAdapter : public SAdapterBase {
public:
    explicit RowsAdapter(int count) : count(count) {}

    int count;
    std::vector<int> views;
    std::vector<int> picks;

    int getCount() override { return count; }
    void getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) override {
        views.push_back(position);
        if (pItem->GetChildrenCount() == 0)
            pItem->InitFromXml(xmlTemplate);
        SWindow* row = pItem->GetChild(0);
        row->SetUserData(static_cast<ULONG_PTR>(position));
        row->subscribeEvent(EVT_CMD, Subscriber(&RowsAdapter::OnRow, this));
        pItem->FindChildByID(1)->SetWindowText(Name(position).c_str());
    }
    SStringW getItemDesc(int position) override { return Name(position); }
    static SStringW Name(int position) { return SStringW(L"row ") + std::to_wstring(position); }

private:
    bool OnRow(EventArgs* e) {
        picks.push_back(static_cast<int>(static_cast<SWindow*>(e->sender)->GetUserData()));
        return true;
    }
};

// A 200 px list of 40 px rows (five in view) and a combo whose drop-down shows
// ten 20 px rows.
const char kLayout[] = R"(<SOUI size="400,500"><root>
    <listview name="list" pos="0,0" size="200,200" colorBkgnd="#FFFFFF">
      <template itemHeight="40" colorHover="#F3F3F3" colorSelected="#43BFFF">
        <itemex pos="0,0,-0,-0"><text id="1" pos="4,0" size="150,40" msgTransparent="1"/></itemex>
      </template>
    </listview>
    <comboview name="cbx" pos="220,0" size="160,30" dropHeight="200">
      <editstyle readOnly="1"/>
      <liststyle colorBkgnd="#FFFFFF"><template itemHeight="20" colorHover="#F3F3F3" colorSelected="#43BFFF">
        <itemex pos="0,0,-0,-0"><text id="1" pos="10,2" size="120,16" msgTransparent="1"/></itemex>
      </template></liststyle>
    </comboview>
    <text name="elsewhere" pos="0,450" size="100,20">x</text>
    </root></SOUI>)";

class ListScrollTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        AddLayout(L"scroll", kLayout);
        host = std::make_unique<SHostWnd>(L"LAYOUT:scroll");
        ASSERT_NE(host->Create(0), 0u);
        list = host->FindChildByName2<SListView>(L"list");
        combo = host->FindChildByName2<SComboView>(L"cbx");
        ASSERT_TRUE(list && combo);
    }
    void TearDown() override {
        host->DestroyWindow();
        driver->PumpIdle();
        host.reset();
        KitTest::TearDown();
    }
    // Gives the list `count` rows; the adapter stays alive with the list.
    RowsAdapter* Fill(SListView* target, int count) {
        auto* adapter = new RowsAdapter(count);
        target->SetAdapter(adapter);
        adapter->Release();
        return adapter;
    }
    std::vector<int> BoundRows(SListView* target) const {
        std::vector<int> rows;
        for (int i = 0; i < target->GetItemCount(); ++i)
            if (target->IsItemBound(i))
                rows.push_back(i);
        return rows;
    }
    // Presses at pt, moves to each point in turn and releases at the last.
    void Drag(CPoint from, std::vector<CPoint> path) {
        host->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
        host->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(from.x, from.y));
        for (const CPoint& pt : path)
            host->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        const CPoint end = path.empty() ? from : path.back();
        host->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(end.x, end.y));
        driver->PumpIdle();
    }

    std::unique_ptr<SHostWnd> host;
    SListView* list = nullptr;
    SComboView* combo = nullptr;
};

TEST_F(ListScrollTest, TheWheelScrollsThreeRowsANotchAndBindsOnlyTheRowsInView) {
    RowsAdapter* rows = Fill(list, 20);  // 800 px of rows in 200
    EXPECT_EQ(rows->views, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->GetMaxScrollPos(), 600);

    rows->views.clear();
    ASSERT_TRUE(driver->Wheel(*host, L"list", -1));
    EXPECT_EQ(list->GetScrollPos(), 120);
    EXPECT_EQ(list->GetFirstVisibleRow(), 3);
    // The rows that came into view are bound; those that left are hidden and unbound.
    EXPECT_EQ(rows->views, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(BoundRows(list), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_FALSE(list->GetItemPanel(7)->GetWindowRect().IsRectEmpty());
    EXPECT_EQ(list->GetItemPanel(3)->GetWindowRect(), CRect(0, 0, 192, 40));
    auto rt = driver->Render(*host);
    EXPECT_NE(rt->FindText(L"row 7"), nullptr);
    EXPECT_EQ(rt->FindText(L"row 2"), nullptr);

    // Past either end the list stops there.
    driver->Wheel(*host, L"list", -10);
    EXPECT_EQ(list->GetScrollPos(), 600);
    EXPECT_EQ(BoundRows(list), (std::vector<int>{15, 16, 17, 18, 19}));
    rt = driver->Render(*host);
    EXPECT_NE(rt->FindText(L"row 19"), nullptr);
    driver->Wheel(*host, L"list", 30);
    EXPECT_EQ(list->GetScrollPos(), 0);
    // A row that left the view is bound afresh when it is back.
    rows->views.clear();
    driver->Wheel(*host, L"list", -1);
    driver->Wheel(*host, L"list", 1);
    EXPECT_EQ(rows->views, (std::vector<int>{5, 6, 7, 0, 1, 2}));
}

TEST_F(ListScrollTest, RowsThatFitNeitherScrollNorShowABar) {
    Fill(list, 5);  // exactly the height
    EXPECT_FALSE(list->GetScrollBar().IsShown());
    driver->Wheel(*host, L"list", -1);
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_EQ(list->GetItemPanel(4)->GetWindowRect(), CRect(0, 160, 200, 200));
    auto rt = driver->Render(*host);
    for (const SRenderOp& op : rt->OpsOf(L"list"))
        EXPECT_FALSE(op.kind == SRenderOp::kFill && op.rect.left > 0) << "a bar was drawn";
}

TEST_F(ListScrollTest, DataChangesKeepTheOffsetWithinTheRows) {
    RowsAdapter* rows = Fill(list, 20);
    list->SetScrollPos(600);
    rows->count = 6;  // 240 px: at most 40 px down
    rows->notifyDataSetChanged();
    EXPECT_EQ(list->GetScrollPos(), 40);
    EXPECT_EQ(BoundRows(list), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list->GetItemPanel(5)->GetWindowRect(), CRect(0, 160, 192, 200));
    rows->count = 3;  // fits: the bar goes, rows take the full width
    rows->notifyDataSetChanged();
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_FALSE(list->GetScrollBar().IsShown());
    EXPECT_EQ(list->GetItemPanel(0)->GetWindowRect(), CRect(0, 0, 200, 40));
    // A new adapter starts at the top.
    Fill(list, 20);
    list->SetScrollPos(300);
    Fill(list, 20);
    EXPECT_EQ(list->GetScrollPos(), 0);
}

TEST_F(ListScrollTest, TheBarScrollsByItsThumbAndByPagesInItsTrack) {
    Fill(list, 20);
    const SVScrollBar& bar = list->GetScrollBar();
    ASSERT_TRUE(bar.IsShown());
    EXPECT_EQ(bar.GetTrackRect(), CRect(192, 0, 200, 200));
    EXPECT_EQ(bar.GetThumbRect(), CRect(192, 0, 200, 50));  // a quarter: 200 of 800 px

    // Clicks in the track move a page towards them; the bar is no row.
    driver->ClickAt(*host, CPoint(196, 150));
    EXPECT_EQ(list->GetScrollPos(), 200);
    EXPECT_EQ(bar.GetThumbRect().top, 50);
    driver->ClickAt(*host, CPoint(196, 10));
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_EQ(list->GetSel(), -1);

    // The thumb follows the mouse: 150 px of travel for 600 px of rows.
    Drag(CPoint(196, 25), {CPoint(196, 60), CPoint(196, 100)});
    EXPECT_EQ(list->GetScrollPos(), 300);
    EXPECT_EQ(bar.GetThumbRect(), CRect(192, 75, 200, 125));
    EXPECT_EQ(list->GetFirstVisibleRow(), 7);
    EXPECT_TRUE(list->IsItemBound(11));
    // Dragged past the end (and outside the list) it stops at the last rows.
    Drag(CPoint(196, 100), {CPoint(300, 480)});
    EXPECT_EQ(list->GetScrollPos(), 600);
    Drag(CPoint(196, 180), {CPoint(196, -50)});
    EXPECT_EQ(list->GetScrollPos(), 0);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(list->GetSel(), -1);

    // Drawn at the right edge in the look's greys, above no row.
    auto rt = driver->Render(*host);
    std::vector<SRenderOp> fills;
    for (const SRenderOp& op : rt->OpsOf(L"list"))
        if (op.kind == SRenderOp::kFill && op.rect.left >= 192)
            fills.push_back(op);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].color, 0xFFF3F3F3u);
    EXPECT_EQ(fills[1].color, 0xFFBBBBBBu);
    EXPECT_EQ(fills[1].rect, CRect(193, 0, 199, 50));
}

TEST_F(ListScrollTest, ARowSetByCodeIsScrolledIntoView) {
    Fill(list, 20);
    struct Case {
        int row;
        int pos;  // the offset afterwards
    } cases[] = {
        {12, 320},  // below: its bottom at the list's bottom
        {10, 320},  // already in view: nothing moves
        {2, 80},    // above: its top at the list's top
        {19, 600},  // the last
        {25, 600},  // no such row: nothing moves
    };
    for (const Case& c : cases) {
        list->SetSel(c.row);
        EXPECT_EQ(list->GetScrollPos(), c.pos) << c.row;
        if (c.row < 20) {
            EXPECT_TRUE(list->IsItemBound(c.row)) << c.row;
            EXPECT_TRUE(list->GetWindowRect().PtInRect(
                list->GetItemPanel(c.row)->GetWindowRect().CenterPoint()));
        }
    }
    // The driver scrolls a row into view before clicking it.
    list->SetScrollPos(0);
    EXPECT_TRUE(driver->SelectRow(*host, L"list", 17));
    EXPECT_EQ(list->GetSel(), 17);
    EXPECT_FALSE(driver->SelectRow(*host, L"list", 20));
}

TEST_F(ListScrollTest, ADropDownOfThirtyOneRowsReachesEveryRow) {
    RowsAdapter* rows = Fill(combo->GetListView(), 31);
    SListView* drop = combo->GetListView();
    combo->DropDown();
    EXPECT_EQ(BoundRows(drop).size(), 10u);
    EXPECT_TRUE(drop->GetScrollBar().IsShown());

    // By the wheel.
    EXPECT_TRUE(driver->WheelWindow(drop, -20));
    EXPECT_EQ(drop->GetScrollPos(), 420);
    EXPECT_TRUE(drop->IsItemBound(30));
    driver->ClickWindow(drop->GetItemPanel(30));
    EXPECT_EQ(rows->picks, std::vector<int>{30});
    EXPECT_EQ(combo->GetCurSel(), 30);
    EXPECT_EQ(combo->GetWindowText(), L"row 30");
    EXPECT_FALSE(combo->IsDropped());

    // Dropped again, it opens on the selection.
    combo->SetCurSel(25);
    combo->DropDown();
    EXPECT_EQ(drop->GetHotItem(), 25);
    EXPECT_TRUE(drop->IsItemBound(25));
    combo->CloseUp();

    // By the driver, which scrolls the row into view first.
    combo->SetCurSel(0);
    rows->picks.clear();
    EXPECT_TRUE(driver->DropDownPick(*host, L"cbx", 30));
    EXPECT_EQ(rows->picks, std::vector<int>{30});
    EXPECT_EQ(combo->GetWindowText(), L"row 30");
}

TEST_F(ListScrollTest, ADropDownIsAsTallAsItsRowsUpToItsHeightInAFrameWithAShadow) {
    struct Case {
        int rows;
        int height;  // the rows (ten at most) and the 1 px frame above and below
        bool scrolls;
    };
    const Case cases[] = {
        {0, 22, false},  // an empty list still shows one row's room
        {1, 22, false}, {6, 122, false}, {10, 202, false}, {11, 202, true}, {31, 202, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Fill(combo->GetListView(), c.rows);
        SListView* drop = combo->GetListView();
        combo->DropDown();
        const CRect rc = drop->GetWindowRect();
        EXPECT_EQ(rc.Height(), c.height);
        EXPECT_EQ(rc.top, combo->GetWindowRect().bottom);
        EXPECT_EQ(drop->GetScrollBar().IsShown(), c.scrolls);
        if (c.rows > 0) {
            // The rows lie inside the frame.
            const CRect first = drop->GetItemPanel(0)->GetWindowRect();
            EXPECT_EQ(first.top, rc.top + 1);
            EXPECT_EQ(first.left, rc.left + 1);
        }
        auto rt = driver->Render(*host);
        bool frame = false;
        bool shadowBelow = false;
        for (const SRenderOp& op : rt->Ops()) {
            frame = frame ||
                    (op.kind == SRenderOp::kRectangle && op.rect == rc && op.color == 0xFFE5E5E5u);
            shadowBelow = shadowBelow || (op.kind == SRenderOp::kFill && op.rect.top == rc.bottom &&
                                          (op.color >> 24) > 0 && (op.color & 0xFFFFFF) == 0);
        }
        EXPECT_TRUE(frame);
        EXPECT_TRUE(shadowBelow);
        combo->CloseUp();
    }
}

TEST_F(ListScrollTest, KeysMoveTheHotRowOfADropDownAndEnterPicksIt) {
    RowsAdapter* rows = Fill(combo->GetListView(), 31);
    SListView* drop = combo->GetListView();
    combo->SetCurSel(-1);
    combo->DropDown();
    struct Step {
        const wchar_t* key;
        int hot;
        int pos;
    } steps[] = {
        {L"down", 0, 0},    {L"down", 1, 0},    {L"up", 0, 0},     {L"up", 0, 0},
        {L"pgdn", 10, 20},  {L"pgdn", 20, 220}, {L"end", 30, 420}, {L"down", 30, 420},
        {L"pgup", 20, 400}, {L"home", 0, 0},    {L"pgup", 0, 0},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(driver->Key(*host, s.key));
        EXPECT_EQ(drop->GetHotItem(), s.hot) << s.key;
        EXPECT_EQ(drop->GetScrollPos(), s.pos) << s.key;
    }
    // The hot row alone is drawn as selected, not the selection it started from.
    combo->SetCurSel(29);
    combo->CloseUp();
    combo->DropDown();
    driver->Key(*host, L"end");
    auto rt = driver->Render(*host);
    std::vector<CRect> selectedFills;
    for (const SRenderOp& op : rt->Ops())
        if (op.kind == SRenderOp::kFill && op.color == 0xFF43BFFFu)
            selectedFills.push_back(op.rect);
    EXPECT_EQ(selectedFills, std::vector<CRect>{drop->GetItemPanel(30)->GetWindowRect()});

    // Enter picks as a click would: the row's command fires, the edit fills, it closes.
    driver->Key(*host, L"enter");
    EXPECT_EQ(rows->picks, std::vector<int>{30});
    EXPECT_EQ(combo->GetCurSel(), 30);
    EXPECT_EQ(combo->GetWindowText(), L"row 30");
    EXPECT_FALSE(combo->IsDropped());

    // Escape closes without a change; keys no longer go to the closed list.
    combo->DropDown();
    driver->Key(*host, L"home");
    driver->Key(*host, L"esc");
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 30);
    EXPECT_EQ(drop->GetHotItem(), -1);
    driver->Key(*host, L"down");
    EXPECT_EQ(drop->GetHotItem(), -1);
    EXPECT_EQ(rows->picks, std::vector<int>{30});
}

}  // namespace
