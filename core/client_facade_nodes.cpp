// The holder's node-list operations.
#include "core/client_core.h"
#include "core/client_facade.h"

// The node-list methods follow the same single-load-and-test pattern as the rest of the holder.
plat::ThreadHandle CClientFacade::RefreshNodeList() {
    CClientCore* core = m_pCore;
    return core ? core->RefreshNodeList() : plat::ThreadHandle();
}

void CClientFacade::FilterNodeList(SOUI::SStringW text) {
    if (CClientCore* core = m_pCore)
        core->FilterNodeList(std::move(text));
}

void CClientFacade::SelectNode(ProxyNode* node) {
    if (CClientCore* core = m_pCore)
        core->SelectNode(node);
}

std::vector<ProxyNode*>* CClientFacade::GetNodeList(int type) {
    CClientCore* core = m_pCore;
    return core ? core->GetNodeList(type) : nullptr;
}

// Goes to the node manager directly; the copies are made under its lock, so the window never holds
// pointers into records that the refresh worker rebuilds.
std::vector<ProxyNode> CClientFacade::CopyNodeList(int type) const {
    CClientCore* core = m_pCore;
    return core ? core->GetNodeManage()->CopyNodeList(type) : std::vector<ProxyNode>();
}

bool CClientFacade::SelectNodeAt(int type, size_t index, const ProxyNode& row) {
    CClientCore* core = m_pCore;
    // The && short-circuits, so without a controller the result is false, the same as a row that
    // no longer matches.
    return core && core->SelectNodeAt(type, index, row);
}

bool CClientFacade::SetNodeLatencyAt(int type, size_t index, const ProxyNode& row) {
    CClientCore* core = m_pCore;
    return core && core->GetNodeManage()->SetLatencyAt(type, index, row);
}

bool CClientFacade::CopySelectedNode(ProxyNode* out) const {
    CClientCore* core = m_pCore;
    return core && core->GetNodeManage()->CopySelectedNode(out);
}
