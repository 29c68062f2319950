/*
 * Provides the two list adapters of the pay-records page, which read their rows from
 * CMemberCenter. The status adapter reads StatusRows and reports a clicked row to OnStatusChosen.
 * The records adapter reads PageRecords, builds each item from its template on first use, and
 * subscribes its events once. Each window stores its row index in its user data, where RowOf finds
 * it. Copy buttons are tracked by row so that hovering shows and hides them, and a click hands the
 * order number to the owner's CopyToClipboard.
 */
#include "ui/member/pay_records_adapters.h"

#include "kit/sevents.h"
#include "ui/member/member_center.h"
#include "ui/member/money_text.h"

using namespace SOUI;

namespace {

// The row index a window of a row keeps (-1 for no window).
int RowOf(EventArgs* evt) {
    if (!evt || !evt->sender || !evt->sender->IsClass(SWindow::GetClassName()))
        return -1;
    return static_cast<int>(static_cast<SWindow*>(evt->sender)->GetUserData());
}

}  // namespace

// --- status combo ---------------------------------------------------------------------------

int CStutasAdapter_pay::getCount() {
    return static_cast<int>(m_pOwner->StatusRows().size());
}

void CStutasAdapter_pay::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    // A negative position is treated as row 0.
    const int row = position < 0 ? 0 : position;
    // Children and the click subscription are created only when the item is first built, so a
    // reused item is never subscribed twice.
    if (pItem->GetChildrenCount() == 0) {
        pItem->CreateChildren(xmlTemplate);
        pItem->subscribeEvent(EVT_ITEMPANEL_CLICK,
                              Subscriber(&CStutasAdapter_pay::OnItemClick, this));
    }
    if (SWindow* text = pItem->FindChildByID(1))
        text->SetWindowText(getItemDesc(row).c_str());
    // The row index is stored for RowOf when the item is clicked.
    pItem->SetUserData(static_cast<ULONG_PTR>(row));
}

SStringW CStutasAdapter_pay::getItemDesc(int position) {
    const std::vector<SStringW>& rows = m_pOwner->StatusRows();
    const size_t row = position < 0 ? 0 : static_cast<size_t>(position);
    return row < rows.size() ? rows[row] : SStringW();
}

bool CStutasAdapter_pay::OnItemClick(EventArgs* evt) {
    const int row = RowOf(evt);
    if (row >= 0)
        m_pOwner->OnStatusChosen(row);
    return true;
}

// --- records --------------------------------------------------------------------------------

int CPayRecordsManage::getCount() {
    return static_cast<int>(m_pOwner->PageRecords().size());
}

void CPayRecordsManage::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    const std::vector<OrderInfo>& records = m_pOwner->PageRecords();
    // A position outside the page's records leaves the item as it is.
    if (position < 0 || static_cast<size_t>(position) >= records.size())
        return;
    const bool built = pItem->GetChildrenCount() > 0;
    if (!built)
        pItem->CreateChildren(xmlTemplate);
    SWindow* order = pItem->FindChildByName(L"order_id_pay_list");
    SWindow* copy = pItem->FindChildByName(L"pay_Cardstatus_copy_list_btn");
    // Without both the order and the copy windows, the item is left unfilled.
    if (!order || !copy)
        return;
    const OrderInfo& record = records[static_cast<size_t>(position)];
    if (SWindow* time = pItem->FindChildByName(L"time_pay_list"))
        time->SetWindowText(record.create_time.c_str());
    order->SetWindowText(record.trade_no.c_str());
    if (SWindow* price = pItem->FindChildByName(L"price_pay_list"))
        price->SetWindowText(
            SStringW().Format(L"%s元", AmountText(record.total_amount).c_str()).c_str());
    const wchar_t* status = L"";
    // Statuses "0" and "2" both read as unpaid; any other status shows empty.
    if (record.status == L"0" || record.status == L"2")
        status = L"未付款";
    else if (record.status == L"1")
        status = L"已付款";
    if (SWindow* state = pItem->FindChildByName(L"status_pay_list"))
        state->SetWindowText(status);
    order->SetUserData(static_cast<ULONG_PTR>(position));
    copy->SetUserData(static_cast<ULONG_PTR>(position));
    // Each fill hides the copy button, so a reused item does not keep a button shown from an
    // earlier hover.
    copy->SetVisible(FALSE, TRUE);
    if (!built) {
        copy->subscribeEvent(EVT_CMD, Subscriber(&CPayRecordsManage::OnCopyClick, this));
        for (SWindow* wnd : {order, copy}) {
            wnd->subscribeEvent(EVT_MOUSE_HOVER,
                                Subscriber(&CPayRecordsManage::OnOrderHover, this));
            wnd->subscribeEvent(EVT_MOUSE_LEAVE,
                                Subscriber(&CPayRecordsManage::OnOrderLeave, this));
        }
    }
    // The vector grows to position + 1, filled with nulls, and each refill of a row replaces that
    // row's button.
    if (m_vecCopyButtons.size() <= static_cast<size_t>(position))
        m_vecCopyButtons.resize(static_cast<size_t>(position) + 1, nullptr);
    m_vecCopyButtons[static_cast<size_t>(position)] = copy;
}

void CPayRecordsManage::ShowCopyButton(int row, bool shown) {
    if (row >= 0 && static_cast<size_t>(row) < m_vecCopyButtons.size() && m_vecCopyButtons[row])
        m_vecCopyButtons[row]->SetVisible(shown ? TRUE : FALSE, TRUE);
}

bool CPayRecordsManage::OnOrderHover(EventArgs* evt) {
    ShowCopyButton(RowOf(evt), true);
    return false;
}

bool CPayRecordsManage::OnOrderLeave(EventArgs* evt) {
    const int row = RowOf(evt);
    // Moving between the order number and its own copy button keeps the button.
    SWindow* hover = m_pOwner->GetHoverWnd();
    // If the window now under the mouse is the other window of the same row, the order number or
    // its copy button, the button stays shown.
    if (hover && hover != evt->sender && static_cast<int>(hover->GetUserData()) == row) {
        const SStringW name = hover->GetName();
        if (name == L"order_id_pay_list" || name == L"pay_Cardstatus_copy_list_btn")
            return false;
    }
    ShowCopyButton(row, false);
    return false;
}

bool CPayRecordsManage::OnCopyClick(EventArgs*) {
    // The row copied is the list's current selection, not the row stored in the sender's user
    // data; without a list, nothing is copied.
    const int row = m_pList ? m_pList->GetSel() : -1;
    const std::vector<OrderInfo>& records = m_pOwner->PageRecords();
    if (row >= 0 && static_cast<size_t>(row) < records.size())
        m_pOwner->CopyToClipboard(records[static_cast<size_t>(row)].trade_no);
    return false;
}
