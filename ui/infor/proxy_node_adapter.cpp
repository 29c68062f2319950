/*
 * Binds the node list to the controller's nodes of type m_nType. Each binding pass starts with
 * getCount, which copies the nodes into m_rows, drops the cached latency test and lays out the
 * pager. getView then fills each row from its copy and merges in the latest finished latency test
 * of the node's batch. Row 0 and the selected row bring the proxy-mode radios in line with the
 * modes that node supports. A row click selects the node through the controller and starts a new
 * pass.
 */
#include "ui/infor/proxy_node_adapter.h"

#include "common/user_state.h"
#include "core/client_facade.h"
#include "kit/sevents.h"
#include "service/proxy_node.h"
#include "ui/infor/infor_dlg.h"

using namespace SOUI;

namespace {

// One proxy mode: its radio, the digit that marks it in a node's support text, and where the check
// and the mode go when a node lacks it. The chain runs 1 to 2 to 3 and back to 1.
struct ModeStep {
    const wchar_t* radio;
    const wchar_t* digit;
    const wchar_t* nextRadio;
    int nextMode;
};

constexpr ModeStep kModeSteps[] = {
    {L"proxyMode1", L"1", L"proxyMode2", 1},
    {L"proxyMode2", L"2", L"proxyMode3", 2},
    {L"proxyMode3", L"3", L"proxyMode1", 0},
};

}  // namespace

CProxyNodeAdpater::CProxyNodeAdpater(CInforDlg* owner, SListView* list)
    : m_pOwner(owner), m_pList(list) {}

CProxyNodeAdpater::~CProxyNodeAdpater() = default;

int CProxyNodeAdpater::getCount() {
    // The rows are copies: the refresh worker rebuilds the controller's records at any time.
    m_rows = CClientFacade::GetInstance()->CopyNodeList(m_nType);
    const int count = static_cast<int>(m_rows.size());
    // One read of the latency results per binding pass: every row of a list is of one batch.
    m_ping = PingTask();
    m_bPingRead = false;
    if (count > 0)
        m_pOwner->LayoutPager();
    return count;
}

// The test is read once per binding pass and batch seq. A row of another batch reads again.
void CProxyNodeAdpater::MergePingResult(int index, ProxyNode& node) {
    if (!m_bPingRead || m_nPingSeq != node.seq) {
        m_ping = PingTask();
        CClientFacade::GetInstance()->GetPingResult(&m_ping, node.seq);
        m_nPingSeq = node.seq;
        m_bPingRead = true;
    }
    // Merged only when the test is finished, covers the index, and holds a node of the same name
    // there (case ignored).
    if (!m_ping.done || index < 0 || static_cast<size_t>(index) >= m_ping.nodes.size())
        return;
    const ProxyNode& tested = m_ping.nodes[static_cast<size_t>(index)];
    if (tested.server_name.CompareNoCase(node.server_name) != 0)
        return;
    // Unchanged values skip the write-back to the controller.
    if (node.loss.Compare(tested.loss) == 0 && node.latency_text.Compare(tested.latency_text) == 0)
        return;
    node.loss = tested.loss;
    node.latency_text = tested.latency_text;
    // The connect path reports its node's latency: the controller's record takes it too.
    CClientFacade::GetInstance()->SetNodeLatencyAt(m_nType, static_cast<size_t>(index), node);
}

void CProxyNodeAdpater::getView(int position, SWindow* pItem, pugi::xml_node xmlTemplate) {
    // Children come from the template on first use only. A row beyond the copied list keeps
    // whatever it showed.
    if (pItem->GetChildrenCount() == 0)
        pItem->CreateChildren(xmlTemplate);
    if (position < 0 || static_cast<size_t>(position) >= m_rows.size())
        return;
    MergePingResult(position, m_rows[static_cast<size_t>(position)]);
    // A copy: the mode rule below may ask for a new binding pass.
    const ProxyNode node = m_rows[static_cast<size_t>(position)];

    if (SWindow* name = pItem->FindChildByName(L"node_name"))
        name->SetWindowText(node.server_name.c_str());
    if (SWindow* loss = pItem->FindChildByName(L"node_loss"))
        loss->SetWindowText(node.loss.c_str());
    if (SWindow* time = pItem->FindChildByName(L"node_time"))
        time->SetWindowText(node.latency_text.c_str());

    SWindow* badge = pItem->FindChildByName(L"tuijain");
    SWindow* marker = pItem->FindChildByName(L"img_node");
    auto* row = pItem->FindChildByName2<SItemEx>(L"itemex");
    if (!row && pItem->GetChildrenCount() > 0)
        row = sobj_cast<SItemEx>(pItem->GetChild(0));
    if (row) {
        row->subscribeEvent(EVT_CMD, Subscriber(&CProxyNodeAdpater::OnRowClick, this));
        // The row keeps its index: the lists are rebuilt by every fetch and search.
        row->SetUserData(static_cast<ULONG_PTR>(position));
    }

    // Row 0 drives the mode radios even when not selected. The selected row applies the rule again
    // after it.
    if (position == 0)
        ApplyModeRule(node, true);
    const bool selected = m_pList && m_pList->GetSel() == position;
    if (marker)
        marker->SetVisible(selected ? TRUE : FALSE, TRUE);
    if (row)
        row->SetSelected(selected, TRUE);
    if (selected)
        ApplyModeRule(node, true);
    if (badge)
        badge->SetVisible(node.is_recommend.CompareNoCase(L"1") == 0 ? TRUE : FALSE, TRUE);
}

void CProxyNodeAdpater::ApplyModeRule(const ProxyNode& node, bool withSelection) {
    // Support is matched by substring, so "13" enables modes 1 and 3. With selection, every
    // missing mode calls SelectProxyMode and the last one decides: support "1" selects 2 for
    // missing mode 2, then 0 for missing mode 3, leaving 0.
    for (const ModeStep& step : kModeSteps) {
        SWindow* radio = m_pOwner->FindChildByName(step.radio);
        if (node.support.Find(step.digit) >= 0) {
            if (radio)
                radio->EnableWindow(TRUE, TRUE);
            continue;
        }
        if (radio && radio->IsChecked()) {
            if (SWindow* next = m_pOwner->FindChildByName(step.nextRadio))
                next->SetCheck(TRUE);
        }
        if (withSelection)
            m_pOwner->SelectProxyMode(step.nextMode);
        if (radio)
            radio->EnableWindow(FALSE, TRUE);
    }
}

bool CProxyNodeAdpater::OnRowClick(EventArgs* evt) {
    if (!evt || !evt->sender || !evt->sender->IsClass(SWindow::GetClassName()))
        return false;
    // While connected, clicks are taken but change nothing.
    if (g_bConnected.load())
        return true;
    auto* row = static_cast<SWindow*>(evt->sender);
    const size_t index = static_cast<size_t>(row->GetUserData());
    // An index from an older binding beyond the current copies is ignored.
    if (index >= m_rows.size())
        return true;
    const ProxyNode node = m_rows[index];
    // Nothing when a fetch or search has changed the list since the binding.
    if (!CClientFacade::GetInstance()->SelectNodeAt(m_nType, index, node))
        return true;
    ApplyModeRule(node, false);
    // Starts a new binding pass from getCount, so rows and radios follow the new selection.
    notifyDataSetChanged();
    return true;
}
