// The controller's node list and latency test: refresh, fetch, search, selection and the
// ping worker.
#include <utility>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/ui_hooks.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"

using SOUI::SStringW;

namespace {

constexpr size_t kTrimAbove = 25;
constexpr size_t kTrimKeep = 2;
constexpr plat::DWORD kTrimWaitMs = 500;

// Node-list view codes.
constexpr int kNodeListShown = 0;
constexpr int kNodeListFetching = 1;
constexpr int kNodeListFailed = 2;
constexpr int kNodeListRefresh = 4;
constexpr int kNodeListPinged = 8;

}  // namespace

plat::ThreadHandle CClientCore::RefreshNodeList() {
    if (m_nRefreshState.load() == 1) {
        g_logger->Info(L"没执行完不能刷新列表");
        return plat::ThreadHandle();
    }
    m_viewRegistry.Call(ViewSlot::kInfor,
                        [](IView& view) { view.OnNodeListState(kNodeListRefresh, 0); });
    return RefreshNodeListNow();
}

plat::ThreadHandle CClientCore::RefreshNodeListNow() {
    plat::ThreadHandle previous;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        previous = m_hRefreshThread;
        m_hRefreshThread.Close();
    }
    // The old worker's last view call comes before it leaves the fetching state, so this
    // wait (which keeps serving sent calls on the UI thread) ends.
    if (previous)
        CoreWait(previous, plat::kInfinite);

    m_nRefreshState = 1;
    m_viewRegistry.Call(ViewSlot::kInfor,
                        [](IView& view) { view.OnNodeListState(kNodeListFetching, 0); });
    // The worker gets copies: the window may choose another province or city while it runs.
    NodeQuery query{g_strProvinceId, g_strCityId, g_nNodePage.load()};
    plat::DWORD startError = 0;
    plat::ThreadHandle worker = StartWorker(
        L"RefreshThread", [this, query = std::move(query)] { return RefreshThread(query); },
        &startError);
    if (startError != 0)
        EndFailedFetch(static_cast<int>(startError));
    if (!worker)
        m_nRefreshState = 2;  // no fetch will run
    std::lock_guard<std::mutex> guard(m_threadLock);
    m_hRefreshThread = worker;
    return worker;
}

plat::DWORD CClientCore::RefreshThread(const NodeQuery& query) {
    FetchNodes(query);
    return 0;
}

void CClientCore::EndFailedFetch(int error) {
    // The window hears it before the state leaves "fetching", so a refresh waiting for the
    // worker finds it out of its view calls.
    m_viewRegistry.Call(ViewSlot::kInfor,
                        [error](IView& view) { view.OnNodeListState(kNodeListFailed, error); });
    m_nRefreshState = 2;
}

void CClientCore::FetchNodes(const NodeQuery& query) {
    const auto failed = [this] { EndFailedFetch(m_pNodeManage->ErrorCode()); };
    try {
        const std::string body =
            DynamicServerBody(query.provinceId, query.cityId, g_strToken, query.page);
        if (!m_pNodeManage->RequestNodes(GetApiUrlDynamicServer(), body)) {
            failed();
            g_logger->Error(L"%s", m_pNodeManage->ErrorText());
            return;
        }
        m_pNodeManage->RebuildLists();
        m_viewRegistry.Call(ViewSlot::kInfor,
                            [](IView& view) { view.OnNodeListState(kNodeListShown, 0); });
        m_nRefreshState = 0;
        StartPingTest();
    } catch (...) {
        // A fetch that throws counts as a failed one, whatever step it reached: the window is
        // told and the state leaves "fetching", so a refresh or a connect waiting for it goes
        // on. The worker's guard logs and reports the exception.
        try {
            failed();
        } catch (...) {
            m_nRefreshState = 2;
        }
        throw;
    }
}

void CClientCore::StartPingTest() {
    // The snapshot, the task and the task the test works on share the nodes: only the test's
    // results are a copy of their own.
    const NodeBatch snapshot = m_pNodeManage->SharedNodes();
    {
        std::lock_guard<std::mutex> guard(m_dataLock);
        m_nodeSnapshot = snapshot;
    }
    // The worker gets a task of its own, kept alive by itself: the entry in m_pingTasks goes
    // with the next list.
    auto task = std::make_shared<PingTask>();
    task->window = m_viewRegistry.Get(ViewSlot::kInfor);
    task->controller = this;
    task->tag = snapshot.empty() ? 0 : snapshot.front().seq;
    task->nodes = snapshot;
    // Only the list now shown keeps its task and its results: the window shows no other, and
    // a test of an earlier list that is still running works on its own copy. The old ones are
    // freed outside the lock.
    SOUI::SArray<PingTask> oldTasks;
    SOUI::SArray<PingTask> oldResults;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::swap(oldTasks, m_pingTasks);
        std::swap(oldResults, m_pingResults);
        m_pingTasks.Add(*task);
    }
    // A test that cannot start leaves the list shown without latencies, as a test that
    // measures nothing; its task is never done.
    StartWorker(L"PingThread", [this, task] { return PingThread(task); });
}

void CClientCore::FilterNodeList(SStringW text) {
    {
        std::lock_guard<std::mutex> guard(m_dataLock);
        if (text.Compare(m_strNodeFilter) == 0)
            return;
        m_strNodeFilter = text;
    }
    if (text.IsEmpty()) {
        m_pNodeManage->FilterByName(CProxyNodeManage::kRestoreText);
        m_bNodeFilterActive = 0;
        m_viewRegistry.Call(ViewSlot::kInfor, [](IView& view) { view.OnNodeListFilter(1, 0); });
        return;
    }
    m_pNodeManage->FilterByName(text);
    if (m_bNodeFilterActive.exchange(1) == 0)
        m_viewRegistry.Call(ViewSlot::kInfor, [](IView& view) { view.OnNodeListFilter(0, 0); });
    m_viewRegistry.Call(ViewSlot::kInfor, [](IView& view) { view.OnNodeListFilter(2, 0); });
}

void CClientCore::SelectNode(ProxyNode* node) {
    m_pNodeManage->SelectNode(node);
    m_viewRegistry.Call(ViewSlot::kInfor, [node](IView& view) {
        view.OnSelectedNode(reinterpret_cast<intptr_t>(node), 0);
    });
}

bool CClientCore::SelectNodeAt(int type, size_t index, const ProxyNode& row) {
    ProxyNode* node = m_pNodeManage->SelectNodeAt(type, index, row);
    if (!node)
        return false;
    m_viewRegistry.Call(ViewSlot::kInfor, [node](IView& view) {
        view.OnSelectedNode(reinterpret_cast<intptr_t>(node), 0);
    });
    return true;
}

std::vector<ProxyNode> CClientCore::GetNodeSnapshot() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_nodeSnapshot.Nodes();
}

plat::DWORD CClientCore::PingThread(std::shared_ptr<const PingTask> task) {
    PingTask copy = *task;
    for (ProxyNode& node : copy.nodes.Mutable()) {
        // The exit runs, or a newer list's test started: the result would reach nobody, and a
        // test of a large list outlasts many refreshes.
        if (m_bQuitting.load() || PingSuperseded(copy.tag))
            return 1;
        CProxyNodeManage::PingNode(&node, node.ping_ip.empty() ? 0 : 1);
    }
    copy.done = 1;
    IView* window = copy.window;
    AddPingResult(std::move(copy));
    m_viewRegistry.CallView(window, [](IView& view) { view.OnNodeListState(kNodeListPinged, 0); });
    return 1;
}

bool CClientCore::PingSuperseded(int tag) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return !m_pingTasks.IsEmpty() && m_pingTasks[m_pingTasks.GetCount() - 1].tag != tag;
}

void CClientCore::TrimPingResults() {
    plat::Sleep(kTrimWaitMs);
    std::lock_guard<std::mutex> guard(m_mutex);
    for (SOUI::SArray<PingTask>* list : {&m_pingTasks, &m_pingResults}) {
        const size_t count = list->GetCount();
        if (count > kTrimAbove)
            list->RemoveAt(0, count - kTrimKeep);
    }
}

size_t CClientCore::PingTaskCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pingTasks.GetCount();
}

size_t CClientCore::PingResultCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pingResults.GetCount();
}
