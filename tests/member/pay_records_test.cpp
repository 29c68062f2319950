// The pay-records page: the account's orders seven to a page, the status filter, and the copy
// button of a row's order number.
#include <gtest/gtest.h>

#include "devserver/handlers/endpoints.h"
#include "kit/sapplication.h"
#include "kit/scombo_view.h"
#include "kit/slist_view.h"
#include "member_fixture.h"

namespace member_test {
namespace {

using SOUI::SStringW;

SOUI::CPoint CenterOf(SOUI::SWindow* wnd) {
    const SOUI::CRect rc = wnd->GetWindowRect();
    // Integer division: a rect from 10 to 21 gives 15.
    return SOUI::CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Order n has id 5000+n, trade number "R" followed by 100000+n, and amount "n.00". For n=3 these
// are R100003 and "3.00"; product and time are the same for all orders.
devserver::Order MakeOrder(int n, const std::string& status) {
    devserver::Order o;
    o.id = 5000 + n;
    o.username = "demo";
    o.product_id = 1;
    o.trade_no = "R" + std::to_string(100000 + n);
    o.create_time = "2024-05-01 10:00:00";
    o.total_amount = std::to_string(n) + ".00";
    o.status = status;
    return o;
}

class PayRecords : public MemberTest {
protected:
    // The demo account's orders: one per status text, in order.
    void ServeOrders(const std::vector<std::string>& statuses) {
        // Every earlier order is dropped; the order at index i is built with n = i, so trade
        // numbers run R100000, R100001, and so on.
        dev->State().UpdateData([&](devserver::DataSet& data) {
            data.orders.clear();
            for (size_t i = 0; i < statuses.size(); ++i)
                data.orders.push_back(MakeOrder(static_cast<int>(i), statuses[i]));
        });
    }
    void OpenRecordsPage() {
        LogIn();
        OpenWindow();
        // The count taken before showing the page lets the wait recognise the page's own fetch.
        const size_t before = dev->Log().To(devserver::kPathOrderList).size();
        dlg->ShowPage(MEMBER_PAGE_RECORDS);
        ASSERT_TRUE(PumpUntil([&] {
            return dev->Log().To(devserver::kPathOrderList).size() > before &&
                   !dlg->IsWorkerRunning();
        }));
        driver->PumpIdle();
    }
    SOUI::SListView* List() { return static_cast<SOUI::SListView*>(Find(L"pay_records")); }
    // The order numbers of the rows shown.
    std::vector<std::wstring> Rows() {
        std::vector<std::wstring> rows;
        SOUI::SListView* list = List();
        // The order numbers come from each row panel in display order.
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(list->GetItemPanel(i)
                               ->FindChildByName(L"order_id_pay_list")
                               ->GetWindowText()
                               .str());
        return rows;
    }
    std::wstring RowText(int row, const wchar_t* name) {
        return List()->GetItemPanel(row)->FindChildByName(name)->GetWindowText().str();
    }
    void ChooseStatus(int row) {
        // The index is the row in the drop-down: 0 is "状态" (all), 1 is "未付款" and 2 is "已付款".
        ASSERT_TRUE(driver->DropDownPick(*dlg, L"pay_cbx_combox_MemberCenter", row));
        driver->PumpIdle();
    }
};

TEST_F(PayRecords, SevenToAPage) {
    struct Case {
        int orders;
        std::vector<int> pageRows;
    };
    // Each page holds at most 7 rows: 16 orders give 7, 7 and 2. With no orders there is still one
    // empty page, shown as 1/1.
    const Case cases[] = {{0, {0}}, {7, {7}}, {8, {7, 1}}, {14, {7, 7}}, {16, {7, 7, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orders);
        ServeOrders(std::vector<std::string>(static_cast<size_t>(c.orders), "1"));
        OpenRecordsPage();
        const int pages = static_cast<int>(c.pageRows.size());
        // On page 1 "left" does nothing.
        ASSERT_TRUE(Click(L"left_pay_records"));
        for (int page = 1; page <= pages; ++page) {
            EXPECT_EQ(Text(L"sum_page_name"),
                      L"共" + std::to_wstring(page) + L"/" + std::to_wstring(pages) + L"页");
            const std::vector<std::wstring> rows = Rows();
            ASSERT_EQ(static_cast<int>(rows.size()), c.pageRows[page - 1]);
            if (!rows.empty()) {
                // The first row of page p is order (p-1)*7; for example, page 3 of 16 starts with
                // R100014.
                EXPECT_EQ(rows[0], L"R" + std::to_wstring(100000 + (page - 1) * 7));
            }
            // The click after the last page leaves the page unchanged, as the GetPage check after
            // the loop shows.
            ASSERT_TRUE(Click(L"right_pay_records"));
        }
        // On the last page "right" did nothing; "left" goes back.
        EXPECT_EQ(dlg->GetPage(), pages);
        if (pages > 1) {
            ASSERT_TRUE(Click(L"left_pay_records"));
            EXPECT_EQ(dlg->GetPage(), pages - 1);
        }
        // Each case closes its window so the next OpenRecordsPage creates a fresh one and fetches
        // the new orders.
        CloseWindow();
    }
}

TEST_F(PayRecords, StatusFilterWorksOnTheFetchedList) {
    // Statuses "0" and "2" both show as 未付款 (rows 1, 2 and 5), "1" shows as 已付款 (rows 0 and 4),
    // and "3" has no text.
    ServeOrders({"1", "0", "2", "3", "1", "0"});
    OpenRecordsPage();
    ASSERT_EQ(Rows().size(), 6u);
    EXPECT_EQ(RowText(0, L"status_pay_list"), L"已付款");
    EXPECT_EQ(RowText(1, L"status_pay_list"), L"未付款");
    EXPECT_EQ(RowText(2, L"status_pay_list"), L"未付款");
    EXPECT_EQ(RowText(3, L"status_pay_list"), L"");  // listed only under "状态"
    // Order 0's amount is "0.00", shown with 元.
    EXPECT_EQ(RowText(0, L"price_pay_list"), L"0.00元");
    EXPECT_EQ(RowText(0, L"time_pay_list"), L"2024-05-01 10:00:00");
    // The fetch count is kept to show that the filter changes below do not fetch again.
    const size_t fetches = dev->Log().To(devserver::kPathOrderList).size();

    ChooseStatus(1);  // 未付款
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"R100001", L"R100002", L"R100005"}));
    EXPECT_EQ(Text(L"pay_cbx_combox_MemberCenter"), L"未付款");
    ChooseStatus(2);  // 已付款
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"R100000", L"R100004"}));
    EXPECT_EQ(Text(L"sum_page_name"), L"共1/1页");
    ChooseStatus(0);
    EXPECT_EQ(Rows().size(), 6u);
    // Filtering asks the service nothing.
    EXPECT_EQ(dev->Log().To(devserver::kPathOrderList).size(), fetches);

    // A refresh of the page fetches again and shows all; choosing the same status as before it
    // filters again.
    ChooseStatus(1);
    // Leaving the page and coming back fetches again and resets the drop-down to "状态".
    dlg->ShowPage(MEMBER_PAGE_PHONE);
    dlg->ShowPage(MEMBER_PAGE_RECORDS);
    ASSERT_TRUE(PumpUntil([&] {
        return dev->Log().To(devserver::kPathOrderList).size() > fetches && !dlg->IsWorkerRunning();
    }));
    driver->PumpIdle();
    EXPECT_EQ(Rows().size(), 6u);
    EXPECT_EQ(Text(L"pay_cbx_combox_MemberCenter"), L"状态");
    // Choosing 未付款 again, as before the refresh, still filters, giving 3 rows.
    ChooseStatus(1);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(PayRecords, HoverShowsTheRowsCopyButtonWhichCopiesItsOrderNumber) {
    ServeOrders({"1", "0", "1"});
    OpenRecordsPage();
    SOUI::SWindow* row1 = List()->GetItemPanel(1);
    SOUI::SWindow* order = row1->FindChildByName(L"order_id_pay_list");
    SOUI::SWindow* copy = row1->FindChildByName(L"pay_Cardstatus_copy_list_btn");
    ASSERT_FALSE(copy->IsVisible(TRUE));
    driver->MoveMouse(*dlg, CenterOf(order));
    EXPECT_TRUE(copy->IsVisible(TRUE));
    EXPECT_FALSE(
        List()->GetItemPanel(0)->FindChildByName(L"pay_Cardstatus_copy_list_btn")->IsVisible(TRUE));
    // The mouse may go from the number onto its button.
    driver->MoveMouse(*dlg, CenterOf(copy));
    ASSERT_TRUE(copy->IsVisible(TRUE));
    ASSERT_TRUE(driver->ClickWindow(copy));
    EXPECT_EQ(app->GetClipboard().GetText(), L"R100001");
    // A clipboard that cannot be opened takes nothing.
    app->GetMemClipboard().FailNextOpen(5);
    SOUI::SWindow* copy2 =
        List()->GetItemPanel(2)->FindChildByName(L"pay_Cardstatus_copy_list_btn");
    driver->MoveMouse(*dlg,
                      CenterOf(List()->GetItemPanel(2)->FindChildByName(L"order_id_pay_list")));
    ASSERT_TRUE(driver->ClickWindow(copy2));
    EXPECT_EQ(app->GetClipboard().GetText(), L"R100001");
    // Elsewhere, the button hides.
    driver->MoveMouse(*dlg, CenterOf(Find(L"sum_page_name")));
    EXPECT_FALSE(copy->IsVisible(TRUE));
}

TEST_F(PayRecords, GoldenOfTheDemoRecords) {
    OpenRecordsPage();  // the demo data set's orders
    // At seven orders a page, three pages mean the demo data set holds 15 to 21 orders.
    EXPECT_EQ(Text(L"sum_page_name"), L"共1/3页");
    auto shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_records.png"));
    // The status drop-down open over the list.
    auto* combo = static_cast<SOUI::SComboView*>(Find(L"pay_cbx_combox_MemberCenter"));
    combo->DropDown();
    shot = Shot();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_records_status.png"));
    // The drop-down is closed before the hover shot so it does not cover the rows.
    combo->CloseUp();
    // The mouse over a row's order number shows its copy button.
    driver->MoveMouse(*dlg,
                      CenterOf(List()->GetItemPanel(1)->FindChildByName(L"order_id_pay_list")));
    driver->PumpIdle();
    // WindowKit::Shot is called directly because the fixture's Shot() moves the mouse away, which
    // would hide the copy button.
    shot = WindowKit::Shot(*dlg);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(MatchesGolden(*shot, "member_records_copy.png"));
}

}  // namespace
}  // namespace member_test
