// The pay-records page of the member centre: the account's orders fetched at each refresh of
// the page, filtered by status and shown seven to a page, and an order number copied.
#include "common/user_state.h"
#include "core/client_facade.h"
#include "core/user_account.h"
#include "kit/sapplication.h"
#include "kit/sclipboard.h"
#include "kit/scombo_view.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "ui/member/member_center.h"
#include "ui/member/pay_records_adapters.h"

using namespace SOUI;

// The order of m_vecStatusRows must match the filters array in OnStatusChosen, since a row index
// selects both. Each adapter is released right after SetAdapter; the list keeps it through its own
// reference.
void CMemberCenter::InitMorePages() {
    m_vecStatusRows = {L"状态", L"未付款", L"已付款"};
    if (auto* combo = sobj_cast<SComboView>(Child(L"pay_cbx_combox_MemberCenter"))) {
        auto* adapter = new CStutasAdapter_pay(this);
        combo->GetListView()->SetAdapter(adapter);
        adapter->Release();
        combo->SetCurSel(0);
    }
    if (auto* list = sobj_cast<SListView>(Child(L"pay_records"))) {
        m_pRecordsAdapter = new CPayRecordsManage(this, list);
        list->SetAdapter(m_pRecordsAdapter);
        m_pRecordsAdapter->Release();
    }
}

// Fetches orders from the service only while m_bFetchRecords is 1. If the post or the parse fails
// it returns with the flag still 1 and the page unchanged, so the next call tries again. Otherwise
// it filters the cached lists and resets to page 1. For example, with seven to a page, 15 records
// give (15 + 6) / 7 = 3 pages.
void CMemberCenter::LoadPayRecords() {
    if (m_bFetchRecords == 1) {
        m_nPageFirst = 0;
        CUserAccount* account = CClientFacade::GetInstance()->GetUserSession();
        // Without a user session, the global user name is sent.
        const SStringW userName = account ? account->UserName() : g_strUserName;
        std::wstring reply;
        SStringW error;
        if (!ApiPost(GetApiUrlOrderList().c_str(), reply, error,
                     OrderListBody(userName, g_strToken, g_userInfo.strMachineId)))
            return;
        if (!ParseOrderListReply(FromFirstBrace(ReplyBytes(reply)), m_strServerMsg, m_nRecordCount,
                                 m_vecUnpaidRecords, m_vecPaidRecords, m_vecAllRecords))
            return;
    }
    m_bFetchRecords = 0;
    m_vecFilteredRecords.clear();
    const std::vector<OrderInfo>* chosen = nullptr;
    switch (m_nStatusFilter) {
        case PAY_STATUS_ALL:
            chosen = &m_vecAllRecords;
            break;
        case PAY_STATUS_UNPAID:
            chosen = &m_vecUnpaidRecords;
            break;
        case PAY_STATUS_PAID:
            chosen = &m_vecPaidRecords;
            break;
        default:
            break;
    }
    if (chosen) {
        // The record count follows the filtered list. For a filter value outside the three cases,
        // the list stays empty and the count keeps its previous value.
        m_nRecordCount = static_cast<int>(chosen->size());
        m_vecFilteredRecords = *chosen;
    }
    m_nPageFirst = 0;
    m_nPageCount = (m_nRecordCount + PAY_RECORDS_PER_PAGE - 1) / PAY_RECORDS_PER_PAGE;
    // With no records the label still reads page 1 of 1.
    if (m_nPageCount == 0)
        m_nPageCount = 1;
    m_nPage = 1;
    ShowRecordsPage();
}

void CMemberCenter::NextPayRecordsPage() {
    // Both the page number and the first index must allow a step. With 15 records, the third page
    // starts at 14, and since 14 + 7 >= 15 there is no next page.
    if (m_nPage > m_nPageCount - 1 || m_nPageFirst + PAY_RECORDS_PER_PAGE >= m_nRecordCount)
        return;
    ++m_nPage;
    m_nPageFirst += PAY_RECORDS_PER_PAGE;
    ShowRecordsPage();
}

void CMemberCenter::PrevPayRecordsPage() {
    if (m_nPage < 2 || m_nPageFirst - PAY_RECORDS_PER_PAGE < 0)
        return;
    m_nPageFirst -= PAY_RECORDS_PER_PAGE;
    --m_nPage;
    ShowRecordsPage();
}

// Copies at most one page of the filtered records into m_vecPageRecords, which both adapters read
// through PageRecords. notifyDataSetChanged makes the list ask for getCount and getView again.
void CMemberCenter::ShowRecordsPage() {
    m_vecPageRecords.clear();
    const int count = static_cast<int>(m_vecFilteredRecords.size());
    for (int i = m_nPageFirst; i < count && i < m_nPageFirst + PAY_RECORDS_PER_PAGE; ++i)
        m_vecPageRecords.push_back(m_vecFilteredRecords[static_cast<size_t>(i)]);
    SetText(L"sum_page_name", SStringW().Format(L"共%d/%d页", m_nPage, m_nPageCount));
    if (m_pRecordsAdapter)
        m_pRecordsAdapter->notifyDataSetChanged();
}

void CMemberCenter::OnStatusChosen(int row) {
    // Rows outside the status list are ignored, as is a click on the filter already chosen
    // (compared without case).
    if (row < 0 || static_cast<size_t>(row) >= m_vecStatusRows.size())
        return;
    const SStringW& text = m_vecStatusRows[static_cast<size_t>(row)];
    if (text.CompareNoCase(m_strStatusFilterText) == 0)
        return;
    m_strStatusFilterText = text;
    // A filter change only filters the cached lists again; it does not fetch them.
    m_bFetchRecords = 0;
    const int filters[] = {PAY_STATUS_ALL, PAY_STATUS_UNPAID, PAY_STATUS_PAID};
    m_nStatusFilter = filters[row];
    LoadPayRecords();
}

void CMemberCenter::CopyToClipboard(const SStringW& text) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return;
    IClipboard& clipboard = app->GetClipboard();
    // It goes on only when Open returns 0 and writes only when Empty returns 0; Close runs after
    // any Open that returned 0.
    if (clipboard.Open(m_hWnd) != 0)
        return;
    if (clipboard.Empty() == 0)
        clipboard.SetUnicodeText(text);
    clipboard.Close();
}
