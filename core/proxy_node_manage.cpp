// The node list: request, parse with address resolution, lists, search and selection.
#include "core/proxy_node_manage.h"

#include <algorithm>
#include <functional>
#include <new>

#include "common/masked_logger.h"
#include "common/scrambler_keys.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "platform/format.h"
#include "service/http_transport.h"
#include "service/node_list_reply.h"
#include "service/reply_frame.h"
#include "service/reply_parsers.h"
#include "service/reply_values.h"

using SOUI::SStringW;

namespace {

// The error code set for each failed refresh here: a failed request, lack of memory, too many
// nodes, and lookups stopped by a quit.
constexpr int kTransportError = 102;
// The quiet time of all the lookups of one reply (plat::net::LookUpIPv4: they end when the
// resolver has answered nothing for this long), and of a node's second lookup at a connect.
constexpr plat::DWORD kResolveDeadlineMs = 1000;
constexpr plat::DWORD kConnectLookupMs = 3000;
// A list rebuilt longer ago than this (180 s) makes NeedPing ask for a new latency test.
constexpr plat::DWORD kPingAgeMs = 180000;
constexpr wchar_t kOutOfMemoryText[] = L"节点列表读取失败：内存不足";
constexpr wchar_t kTooManyNodesFormat[] = L"节点列表读取失败：超过%d个节点";
constexpr wchar_t kLookupsFailedFormat[] = L"节点地址解析：%d个失败，%d个超时：%s";
constexpr wchar_t kResolverFailedFormat[] = L"节点地址解析器无法启动：%s";
constexpr wchar_t kLookupsStoppedText[] = L"程序退出，节点地址解析已停止";

// One line for the names of a list that got no address: the counts and the first names; and
// one before it when the resolver could not start.
void LogFailedLookups(const FailedLookups& failures) {
    if (!failures.resolverError.empty())
        g_logger->Warn(kResolverFailedFormat, AnsiToWide(failures.resolverError));
    std::wstring names;
    for (const std::string& name : failures.first)
        names += (names.empty() ? L"" : L", ") + AnsiToWide(name);
    // The ellipsis marks that more names failed than the first names hold, e.g. 3 failed and 2
    // late with 4 names listed.
    if (failures.failed + failures.late > failures.first.size())
        names += L" ...";
    g_logger->Info(kLookupsFailedFormat, static_cast<int>(failures.failed),
                   static_cast<int>(failures.late), names);
}

// Zeroes exactly the three fields HasScore tests, so HasScore is false afterwards.
void ResetScore(ProxyNode& node) {
    node.latency = 0;
    node.quality = 0;
    node.score = 0;
}

// Moves each node into a record of its own, so a record handed out by ShareSelectedNode can
// outlive the list it came from.
std::vector<std::shared_ptr<ProxyNode>> Records(std::vector<ProxyNode> nodes) {
    std::vector<std::shared_ptr<ProxyNode>> records;
    records.reserve(nodes.size());
    for (ProxyNode& node : nodes)
        records.push_back(std::make_shared<ProxyNode>(std::move(node)));
    return records;
}

}  // namespace

// The fetch tick starts at construction and moves only when a fetch yields nodes.
CProxyNodeManage::CProxyNodeManage()
    : m_dwFetchTick(plat::GetTickCount()), m_resolveDeadlineMs(kResolveDeadlineMs) {}

CProxyNodeManage::~CProxyNodeManage() {
    // A batch run that nobody awaited still reads the lists: wait for it.
    for (const plat::ThreadHandle& thread : m_batchThreads)
        thread.Wait(plat::kInfinite);
}

// --- Fetch and parse ---------------------------------------------------------------------

int CProxyNodeManage::RequestNodes(SStringW url, std::string body) {
    std::wstring reply;
    SStringW error;
    // A failed request drops everything of the last refresh, unlike the out-of-memory case below,
    // which keeps it.
    if (!ApiPost(url.c_str(), reply, error, std::move(body), kNodeListReplyLimit)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nodes.clear();
        m_sharedRecords.clear();
        m_nodesCopy = NodeBatch();
        m_copyShared = false;
        ClearListsLocked();
        m_nError = kTransportError;
        m_strError = error + L"  " + url;
        return 0;
    }
    // The lookup slots start again from the first for this reply.
    m_resolve.nResolveIndex = 0;
    std::vector<std::shared_ptr<ProxyNode>> records;
    SStringW message;
    int parsed = 0;
    try {
        std::vector<ProxyNode> nodes;
        {
            // The bytes live in an inner scope, so both the wide text and the bytes are freed
            // before the records are built.
            const std::string bytes = ReplyBytes(reply);
            std::wstring().swap(reply);  // the wide text is not needed any more
            parsed = ParseNodes(&bytes, &message, &nodes);
        }
        // The records are built outside the lock; a bad_alloc from the parse or from here lands in
        // the handler below.
        records = Records(std::move(nodes));
    } catch (const std::bad_alloc&) {
        // The refresh fails; the nodes and lists of the last one stay as they are.
        std::lock_guard<std::mutex> guard(m_lock);
        m_nError = kTransportError;
        m_strError = SStringW(kOutOfMemoryText) + L"  " + url;
        return 0;
    }

    std::lock_guard<std::mutex> guard(m_lock);
    // A refused reply keeps its message for Message(); an accepted one leaves the last message as
    // it was.
    if (!parsed && !message.IsEmpty())
        m_strMessage = message;
    // The parse built the nodes aside; they replace the old ones in one step, and the lists
    // that pointed into the old ones are emptied until the rebuild.
    m_nodes = std::move(records);
    // Records already handed out stay alive through their shared pointers, but the new list no
    // longer tracks them.
    m_sharedRecords.clear();
    ClearListsLocked();
    // An empty list still replaces the old one, but it returns 0 and leaves the fetch tick as it
    // was.
    if (!m_nodes.empty()) {
        m_dwFetchTick = plat::GetTickCount();
        return 1;
    }
    return 0;
}

// The lists and the selection can point into the old copies, so they are cleared before the batch
// is replaced; the new batch is not shared yet.
void CProxyNodeManage::ReplaceCopies(std::vector<ProxyNode> copies) {
    std::lock_guard<std::mutex> guard(m_lock);
    ClearListsLocked();
    m_nodesCopy = std::move(copies);
    m_copyShared = false;
}

int CProxyNodeManage::ParseNodes(const std::string* reply, SStringW* msg,
                                 std::vector<ProxyNode>* nodes) {
    // Every parse, even a failed one, takes a new sequence number, and the copies of a successful
    // one are tagged with it.
    const int seq = ++g_nNodeListSeq;
    nodes->clear();
    std::vector<ProxyNode> copies;

    NodeListReply read;
    // A reply that is not JSON, or whose "code" is missing or no number, is unreadable.
    if (!ReadNodeListReply(*reply, FieldKey(), &read)) {
        // The parse runs outside the lock, so the error is written under it.
        if (read.tooManyNodes) {
            // Past the bound of a reply: failed as a reply past its size is.
            std::lock_guard<std::mutex> guard(m_lock);
            m_nError = kTransportError;
            m_strError =
                plat::FormatW(kTooManyNodesFormat, static_cast<int>(kMaxNodeListNodes)).c_str();
        }
        // Each failed parse empties the copies, and RequestNodes then replaces the records with
        // the empty list.
        ReplaceCopies({});
        return 0;
    }
    const ReplyFrame& frame = read.frame;
    // A message counts as a refusal only when the frame is not Ok; its text reaches RequestNodes
    // through msg.
    if (frame.hasMsg && !frame.Ok()) {
        *msg = frame.msg;
        ReplaceCopies({});
        return 0;
    }
    const Json::Value& data = frame.Data();
    if (!HasNodeListShape(data)) {
        ReplaceCopies({});
        return 0;
    }
    // Data that is null but has the node-list shape still succeeds with no nodes: the copies are
    // emptied and 1 is returned.
    if (!data.isNull()) {
        StoreNodeListCounts(data);

        NodeResolveOptions options;
        // The lookups use the deadline from SetResolveDeadline, the lookup from SetNameLookup and
        // the quit signals from SetQuitSignals.
        options.waitMs = m_resolveDeadlineMs;
        options.lookUp = m_lookUp;
        options.stop = m_quit;
        options.onFailed = LogFailedLookups;

        *nodes = std::move(read.nodes);
        const bool finished = ResolveListAddresses(m_resolve, read.hosts, *nodes, options);
        // Swapping with an empty vector frees the host list at once.
        std::vector<ProxyNodeHosts>().swap(read.hosts);
        if (!finished) {
            // A quit ended the lookups: the list did not come, as a request the quit cut.
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_nError = kTransportError;
                m_strError = kLookupsStoppedText;
            }
            nodes->clear();
            m_resolve = HostResolveSlots();
            ReplaceCopies({});
            return 0;
        }
        // Each node is given the display defaults and this parse's seq before it is copied, so
        // records and copies start equal.
        copies.reserve(nodes->size());
        for (ProxyNode& node : *nodes) {
            node.loss = L"0%";
            node.latency_text = L"--";
            node.seq = seq;
            copies.push_back(node);
        }
    }
    // No slot of this parse is read again.
    m_resolve = HostResolveSlots();
    ReplaceCopies(std::move(copies));
    return 1;
}

// Clears the job's address and stores the looked-up one; it always returns 1, as ResolvePingThread
// below does.
plat::DWORD CProxyNodeManage::ResolveThread(const std::shared_ptr<ResolveJob>& job) {
    job->ip.Empty();
    job->ip = ResolveHostToIp(job->host.c_str());
    return 1;
}

plat::DWORD CProxyNodeManage::ResolvePingThread(const std::shared_ptr<ResolveJob>& job) {
    job->ip.Empty();
    job->ip = ResolveHostToIp(job->host.c_str());
    return 1;
}

void CProxyNodeManage::SetNameLookup(NameLookupBatch lookUp) {
    m_lookUp = std::move(lookUp);
}

void CProxyNodeManage::SetQuitSignals(plat::EventHandle stopEvent, std::function<bool()> quitting) {
    m_quit.event = std::move(stopEvent);
    m_quit.flag = std::move(quitting);
}

// Replaces the 1000 ms default for the lookups of the next parse.
void CProxyNodeManage::SetResolveDeadline(plat::DWORD networkMs) {
    m_resolveDeadlineMs = networkMs;
}

std::wstring CProxyNodeManage::LookUpServerAgain(const ProxyNode& node,
                                                 const plat::net::LookupStop& stop,
                                                 bool* stopped) const {
    // Looks the node's server up again with the longer 3000 ms quiet time and the same lookup
    // function as the parse.
    return ::LookUpServerAgain(node, kConnectLookupMs, stop, m_lookUp, stopped);
}

// --- Lists -------------------------------------------------------------------------------

void CProxyNodeManage::ClearListsLocked() {
    // The lists and the selection hold raw pointers into the records or the copies, so they are
    // cleared whenever either is replaced.
    m_listAll.clear();
    m_listShown.clear();
    m_listType1.clear();
    m_listScore.clear();
    m_pSelected = nullptr;
}

int CProxyNodeManage::RebuildLists() {
    std::lock_guard<std::mutex> guard(m_lock);
    // With no records nothing is rebuilt and 0 is returned.
    if (m_nodes.empty())
        return 0;
    m_listShown.clear();
    m_listScore.clear();
    m_listAll.clear();
    m_pSelected = nullptr;
    m_dwListTick = plat::GetTickCount();
    // Handed-out records must keep their values, so when any score needs resetting those records
    // are first swapped for copies.
    if (std::any_of(m_nodes.begin(), m_nodes.end(), [](const auto& r) { return HasScore(*r); }))
        OwnRecordsLocked();
    for (const std::shared_ptr<ProxyNode>& record : m_nodes) {
        if (HasScore(*record))
            ResetScore(*record);
        m_listShown.push_back(record.get());
        m_listScore.push_back(record.get());
    }
    // Mutable copies the batch first when a SharedNodes or ping copy still reads it, so the reset
    // never reaches those readers.
    for (ProxyNode& node : m_nodesCopy.Mutable()) {
        ResetScore(node);
        m_listAll.push_back(&node);
    }
    return 1;
}

void CProxyNodeManage::FilterByName(SStringW text) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_listShown.clear();
    m_listScore.clear();
    // kRestoreText, compared without case, shows every record; any other text keeps the records
    // whose server name contains it. m_listAll and the selection are not touched.
    const bool all = text.CompareNoCase(kRestoreText) == 0;
    // A zero score is not written again: a record a connect took stays the list's.
    if (std::any_of(m_nodes.begin(), m_nodes.end(), [](const auto& r) { return HasScore(*r); }))
        OwnRecordsLocked();
    for (const std::shared_ptr<ProxyNode>& record : m_nodes) {
        if (!all && record->server_name.Find(text) < 0)
            continue;
        if (HasScore(*record))
            ResetScore(*record);
        m_listShown.push_back(record.get());
        m_listScore.push_back(record.get());
    }
}

// Types 1, 2 and 3 give the type-1 list, the shown list and the list of all copies; any other type
// gives null.
const std::vector<ProxyNode*>* CProxyNodeManage::ListLocked(int type) const {
    switch (type) {
        case 1:
            return &m_listType1;
        case 2:
            return &m_listShown;
        case 3:
            return &m_listAll;
        default:
            return nullptr;
    }
}

// The record at the index when it still names the row's node, else null.
ProxyNode* CProxyNodeManage::RowLocked(int type, size_t index, const ProxyNode& row) const {
    const std::vector<ProxyNode*>* list = ListLocked(type);
    if (!list || index >= list->size())
        return nullptr;
    ProxyNode* node = (*list)[index];
    if (node->id.Compare(row.id) != 0 || node->server_name.CompareNoCase(row.server_name) != 0)
        return nullptr;
    return node;
}

std::vector<ProxyNode*>* CProxyNodeManage::GetNodeList(int type) {
    // Returns the list itself without taking the lock; its pointers change on the next clear,
    // rebuild or filter.
    return const_cast<std::vector<ProxyNode*>*>(ListLocked(type));
}

std::vector<ProxyNode> CProxyNodeManage::CopyNodeList(int type) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<ProxyNode> copies;
    if (const std::vector<ProxyNode*>* list = ListLocked(type)) {
        copies.reserve(list->size());
        for (const ProxyNode* node : *list)
            copies.push_back(*node);
    }
    return copies;
}

bool CProxyNodeManage::SetLatencyAt(int type, size_t index, const ProxyNode& row) {
    std::lock_guard<std::mutex> guard(m_lock);
    // For type 3 the copies are made this manager's own before the lookup, so the row pointer
    // found already lies in the own vector.
    if (type == 3)
        OwnNodesCopyLocked();
    ProxyNode* node = RowLocked(type, index, row);
    if (!node)
        return false;
    // An unchanged result writes nothing, so a handed-out record is not copied for nothing.
    if (node->loss == row.loss && node->latency_text == row.latency_text)
        return true;
    if (type == 2) {
        // Type 2 rows point at records; OwnRecordsLocked may swap a handed-out record for a copy,
        // so the row is looked up again.
        OwnRecordsLocked();
        node = RowLocked(type, index, row);
    }
    node->loss = row.loss;
    node->latency_text = row.latency_text;
    return true;
}

void CProxyNodeManage::GetAllNodes(std::vector<ProxyNode>& nodes) const {
    std::lock_guard<std::mutex> guard(m_lock);
    nodes.clear();
    nodes.insert(nodes.end(), m_nodesCopy.begin(), m_nodesCopy.end());
}

NodeBatch CProxyNodeManage::SharedNodes() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nodesCopy;
}

void CProxyNodeManage::OwnNodesCopyLocked() {
    // Copies when another batch or a handed-out node shares the vector, or when ShareSelectedNode
    // has handed one out since the flag was last cleared.
    if (!m_nodesCopy.IsShared() && !m_copyShared)
        return;
    // The old range is kept so pointers into it map to the same index in the new vector: oldFirst
    // + 3 becomes own.data() + 3.
    const ProxyNode* const oldFirst = m_nodesCopy.Nodes().data();
    const ProxyNode* const oldEnd = oldFirst + m_nodesCopy.size();
    // A copy of its own, whoever still reads the old nodes.
    m_nodesCopy = NodeBatch(m_nodesCopy.Nodes());
    m_copyShared = false;
    std::vector<ProxyNode>& own = m_nodesCopy.Mutable();
    const std::less<const ProxyNode*> before;
    const auto follow = [&](ProxyNode* node) {
        // Null pointers and pointers outside the old vector, such as a selected record of m_nodes,
        // are returned as they are.
        if (!node || before(node, oldFirst) || !before(node, oldEnd))
            return node;
        return own.data() + (node - oldFirst);
    };
    for (ProxyNode*& node : m_listAll)
        node = follow(node);
    m_pSelected = follow(m_pSelected);
}

void CProxyNodeManage::OwnRecordsLocked() {
    // Each handed-out record still in m_nodes is replaced by a fresh copy, with the list pointers
    // and the selection moved to it, so the holder keeps the old values.
    for (ProxyNode* const taken : m_sharedRecords) {
        const auto record = std::find_if(m_nodes.begin(), m_nodes.end(),
                                         [taken](const auto& r) { return r.get() == taken; });
        if (record == m_nodes.end())
            continue;
        *record = std::make_shared<ProxyNode>(**record);
        for (std::vector<ProxyNode*>* list : {&m_listShown, &m_listScore})
            std::replace(list->begin(), list->end(), taken, record->get());
        if (m_pSelected == taken)
            m_pSelected = record->get();
    }
    // All taken records are forgotten, including those no longer in m_nodes.
    m_sharedRecords.clear();
}

bool CProxyNodeManage::HasScore(const ProxyNode& node) {
    return node.latency != 0 || node.quality != 0 || node.score != 0;
}

std::vector<ProxyNode> CProxyNodeManage::GetShownNodes() const {
    return CopyNodeList(2);
}

size_t CProxyNodeManage::NodeCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Counts the records, not the copies.
    return m_nodes.size();
}

// --- Selection ---------------------------------------------------------------------------

int CProxyNodeManage::SelectNode(ProxyNode* node) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Any pointer is taken as it is; ShareSelectedNode copies one that is in neither the records
    // nor the copies.
    m_pSelected = node;
    return 1;
}

ProxyNode* CProxyNodeManage::SelectNodeAt(int type, size_t index, const ProxyNode& row) {
    std::lock_guard<std::mutex> guard(m_lock);
    ProxyNode* node = RowLocked(type, index, row);
    if (node)
        m_pSelected = node;
    return node;
}

ProxyNode* CProxyNodeManage::SelectedOrFirstLocked() const {
    if (m_pSelected)
        return m_pSelected;
    // Without a selection, the first shown record stands in.
    return m_listShown.empty() ? nullptr : m_listShown.front();
}

ProxyNode* CProxyNodeManage::GetSelectedNode() {
    std::lock_guard<std::mutex> guard(m_lock);
    return SelectedOrFirstLocked();
}

bool CProxyNodeManage::CopySelectedNode(ProxyNode* out) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const ProxyNode* node = SelectedOrFirstLocked();
    if (!node)
        return false;
    *out = *node;
    return true;
}

std::shared_ptr<const ProxyNode> CProxyNodeManage::ShareSelectedNode() {
    std::lock_guard<std::mutex> guard(m_lock);
    const ProxyNode* node = SelectedOrFirstLocked();
    if (!node)
        return nullptr;
    // A record of m_nodes is returned itself and remembered once, so the next write copies it
    // first.
    for (const std::shared_ptr<ProxyNode>& record : m_nodes) {
        if (record.get() != node)
            continue;
        if (std::find(m_sharedRecords.begin(), m_sharedRecords.end(), node) ==
            m_sharedRecords.end())
            m_sharedRecords.push_back(record.get());
        return record;
    }
    // A node of the copies shares the whole batch and sets the flag, so the next write to the
    // copies makes them this manager's own.
    if (std::shared_ptr<const ProxyNode> shared = m_nodesCopy.Share(node)) {
        m_copyShared = true;
        return shared;
    }
    return std::make_shared<const ProxyNode>(*node);  // SelectNode takes any record
}

bool CProxyNodeManage::CopyFirstShownNode(ProxyNode* out) const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_listShown.empty())
        return false;
    *out = *m_listShown.front();
    return true;
}

bool CProxyNodeManage::HasSelection() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pSelected != nullptr;
}

int CProxyNodeManage::NeedPing() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bNeedPing)
        return 1;
    // Without the flag, a test is needed once the list was rebuilt more than 180 s ago.
    return plat::GetTickCount() - m_dwListTick > kPingAgeMs ? 1 : 0;
}

// --- Errors ------------------------------------------------------------------------------

int CProxyNodeManage::ErrorCode() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nError;
}

SStringW CProxyNodeManage::ErrorText() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strError;
}

SStringW CProxyNodeManage::Message() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strMessage;
}

// --- Pairs -----------------------------------------------------------------------

std::vector<std::pair<int, int>> ParsePairs(const SStringW& text) {
    std::vector<std::pair<int, int>> pairs;
    int start = 0;
    for (;;) {
        // Only items ended by ';' are read: "1:2;3:4" gives (1,2),(3,4), and a trailing "5:6"
        // without ';' is dropped.
        const int end = text.Find(L';', start);
        if (end < 0)
            return pairs;
        const SStringW item = text.Mid(start, end - start);
        const int colon = item.Find(L':');
        // An item without ':' is skipped, and a part that is no number reads as 0 through wcstol.
        if (colon >= 0)
            pairs.emplace_back(static_cast<int>(wcstol(item.Left(colon).c_str(), nullptr, 10)),
                               static_cast<int>(wcstol(item.Mid(colon + 1).c_str(), nullptr, 10)));
        start = end + 1;
    }
}
