// The node list's adapter: one row per node of the controller's list of its type (the window
// shows type 2, the list the search filters), copied at each binding pass. A row shows the node's
// name, latency and loss, with the latest finished latency test of the node's batch merged in, the
// recommendation badge and the selection marker; rows 0 and the selected row keep the proxy-mode
// radios in line with the modes that node offers. A row click selects the node the next connect
// uses.
#pragma once

#include <vector>

#include "core/ping_task.h"
#include "kit/slist_view.h"

class CInforDlg;
class CProxyNodeAdpater : public SOUI::SAdapterBase {
public:
    CProxyNodeAdpater(CInforDlg* owner, SOUI::SListView* list);
    ~CProxyNodeAdpater() override;

    int getCount() override;
    void getView(int position, SOUI::SWindow* pItem, pugi::xml_node xmlTemplate) override;

    bool OnRowClick(SOUI::EventArgs* evt);

    // Enables the radios of the modes the node offers; a checked radio of a missing mode hands
    // its check on, and with selection the mode itself moves on (and is saved).
    void ApplyModeRule(const ProxyNode& node, bool withSelection);

protected:
    // Takes the tested node's loss and latency when the latest finished test of the node's
    // batch holds the same node at that position.
    void MergePingResult(int index, ProxyNode& node);

    CInforDlg* m_pOwner;
    SOUI::SListView* m_pList;
    int m_nType = 2;
    // Copies of the list's nodes, taken when the binding pass asks for the count.
    std::vector<ProxyNode> m_rows;
    // The latency test read for the binding pass under way.
    PingTask m_ping;
    int m_nPingSeq = 0;
    bool m_bPingRead = false;
};

class CProxyNodeAdvanceAdpater : public CProxyNodeAdpater {
public:
    using CProxyNodeAdpater::CProxyNodeAdpater;
    ~CProxyNodeAdvanceAdpater() override = default;
};
