// The node list of one area and one page: the fetch from the service, the parse with the
// address resolution, the pointer lists the information window shows by type, the search by
// name, the user's selection, and the probe that scores one node (the latency test).
//
// Threads. The refresh worker requests, parses and rebuilds; the UI thread searches, selects
// and reads the lists; the connect worker takes its node with ShareSelectedNode. The vectors,
// lists and the selection are guarded by one lock inside the manager. A record the connect
// shares is never written: the manager writes a copy of its own in its place. The window works on
// copies (CopyNodeList) and reaches the records only through calls that take the lock and
// check the row still names the same node; the pointers of GetNodeList are for tests.
//
// Address resolution: the server and probe names of a reply are looked up all at once on the
// asynchronous resolver, under one deadline for the whole list (about a second, whatever the
// node count); a quit ends the lookups at once and the fetch fails as one whose request the
// quit cut (error 102, no nodes). A late lookup gives empty addresses and its answer is
// dropped with the list's resolver channels, so it never reaches a node of this or a later
// parse. One log line per list names the lookups that gave nothing. A node left without a
// server address keeps its name, which a connect looks up once more.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/node_batch.h"
#include "kit/sstring.h"
#include "platform/thread.h"
#include "platform/types.h"
#include "service/host_resolve.h"
#include "service/proxy_node.h"

// The UDP probe's port on every node.
constexpr unsigned short kProbePort = 8721;

class CProxyNodeManage {
public:
    CProxyNodeManage();
    ~CProxyNodeManage();
    CProxyNodeManage(const CProxyNodeManage&) = delete;
    CProxyNodeManage& operator=(const CProxyNodeManage&) = delete;

    // --- Fetch and parse ---------------------------------------------------------------

    // Posts the node-list request and parses the reply; 1 when it brought at least one node.
    // A failed request empties every vector, list and the selection and sets error 102.
    int RequestNodes(SOUI::SStringW url, std::string body);
    // Parses a reply (its UTF-8 bytes) into *nodes and m_nodesCopy, resolving the addresses;
    // 0 for an unreadable or refused reply (its "msg" into *msg) and for one whose lookups a
    // quit ended (error 102, no nodes), else 1.
    int ParseNodes(const std::string* reply, SOUI::SStringW* msg, std::vector<ProxyNode>* nodes);
    // Single-name resolver routines on the system's lookup: resolve the job's host into its
    // ip; 1. The lists use the asynchronous resolver instead; nothing calls these.
    static plat::DWORD ResolveThread(const std::shared_ptr<ResolveJob>& job);
    static plat::DWORD ResolvePingThread(const std::shared_ptr<ResolveJob>& job);
    // Another lookup of many names at once (tests, tools); plat::net::LookUpIPv4 otherwise.
    // Set before the first request.
    void SetNameLookup(NameLookupBatch lookUp);
    // What ends the lookups of a parse at once: the controller's stop event and quit flag.
    // Set before the first request.
    void SetQuitSignals(plat::EventHandle stopEvent, std::function<bool()> quitting);
    // The deadline of a list's lookups, a network limit (tests; about a second otherwise).
    void SetResolveDeadline(plat::DWORD networkMs);
    // The address of a node that has none, from its server name looked up once more (about
    // three seconds at most, less when the stop comes); "" when that gives nothing. *stopped
    // (may be null) says whether the stop ended it.
    std::wstring LookUpServerAgain(const ProxyNode& node, const plat::net::LookupStop& stop,
                                   bool* stopped = nullptr) const;

    // --- Lists ---------------------------------------------------------------------------

    // Rebuilds the shown, scoring and full lists from the nodes; 0 when there are none.
    int RebuildLists();
    // Shows the nodes whose name contains the text; kRestoreText (any case) shows all.
    void FilterByName(SOUI::SStringW text);
    static constexpr wchar_t kRestoreText[] = L"还原线路列表";
    // 1 the type-1 list (always empty), 2 the shown list, 3 every node; null for others.
    std::vector<ProxyNode*>* GetNodeList(int type);
    // Copies of the nodes of the list of the type, in order (empty for other types).
    std::vector<ProxyNode> CopyNodeList(int type) const;
    // Takes a latency result into the node at the index of the list of the type when it is
    // still the node of that name; false when the list has changed.
    bool SetLatencyAt(int type, size_t index, const ProxyNode& row);
    // Copies of every node.
    void GetAllNodes(std::vector<ProxyNode>& nodes) const;
    // Every node, as a batch that shares the manager's second copy until one side writes.
    NodeBatch SharedNodes() const;
    // Copies of the nodes of the shown list, in order.
    std::vector<ProxyNode> GetShownNodes() const;
    size_t NodeCount() const;

    // --- Selection -----------------------------------------------------------------------

    // The node the user chose (null clears); 1.
    int SelectNode(ProxyNode* node);
    // Selects the node at the index of the list of the type when it is still the node of the
    // row's id and name; null, with the selection kept, when the list has changed.
    ProxyNode* SelectNodeAt(int type, size_t index, const ProxyNode& row);
    // The selected node, else the first of the shown list, else null. The pointer lives
    // until the next fetch or search: workers take CopySelectedNode instead.
    ProxyNode* GetSelectedNode();
    // A copy of the node a connect uses (selected, else the first shown); false when none.
    bool CopySelectedNode(ProxyNode* out) const;
    // That node itself, shared and no longer written by the manager; null when none.
    std::shared_ptr<const ProxyNode> ShareSelectedNode();
    // A copy of the first node of the shown list; false when the list is empty.
    bool CopyFirstShownNode(ProxyNode* out) const;
    bool HasSelection() const;

    // 1 when no batch test ran yet or the lists are older than 180000 ms.
    int NeedPing() const;

    // --- Errors --------------------------------------------------------------------------

    int ErrorCode() const;
    SOUI::SStringW ErrorText() const;
    SOUI::SStringW Message() const;

    // --- Latency test ----------------------------------------------------------------------

    // Probes one node and scores it: UDP to port 8721 of its probe address when useUdp,
    // else an ICMP echo to its server address.
    static void PingNode(ProxyNode* node, int useUdp);

    // The batch pinger and its helpers (nothing calls them).
    int PingAll();
    void PingBatchThread(size_t first, size_t count);
    void PingNodeForBatch(ProxyNode* node, int useUdp);
    void ScoreNodes();
    static void AddLatencyOffset(ProxyNode* node);
    static bool CompareScore(const ProxyNode* a, const ProxyNode* b);
    // The probe of a small record: server address, probe address, replies and latency.
    struct PingRecordInfo {
        std::wstring server_ip;
        std::wstring ping_ip;
        int quality = 0;
        int latency = 0;
    };
    void PingRecord(PingRecordInfo* record);

    // Set by the forced stop; read by the batch pinger.
    std::atomic<int> m_bStop{0};

private:
    // The selected node, else the first shown, else null; m_lock held.
    ProxyNode* SelectedOrFirstLocked() const;
    void ClearListsLocked();
    const std::vector<ProxyNode*>* ListLocked(int type) const;
    ProxyNode* RowLocked(int type, size_t index, const ProxyNode& row) const;
    void ReplaceCopies(std::vector<ProxyNode> copies);
    // Makes the second copy the manager's own before it is written (m_lock held): the list of
    // every node and the selection follow it.
    void OwnNodesCopyLocked();
    // Puts copies of its own in place of the records of m_nodes a connect took, before one of
    // them is written (m_lock held): the lists and the selection follow them.
    void OwnRecordsLocked();
    // Whether a record's score needs a reset (a zero score is not written again).
    static bool HasScore(const ProxyNode& node);
    void ProbeUdpForBatch(ProxyNode* node, int* latency, int* quality, bool* stopped) const;

    mutable std::mutex m_lock;                        // everything below up to m_resolve
    std::vector<std::shared_ptr<ProxyNode>> m_nodes;  // one record each, stable in the lists
    std::vector<ProxyNode*> m_sharedRecords;          // records of m_nodes a connect took
    NodeBatch m_nodesCopy;                            // shared with the snapshots taken of it
    bool m_copyShared = false;                        // a connect took one of its nodes
    std::vector<ProxyNode*> m_listAll;
    std::vector<ProxyNode*> m_listShown;
    std::vector<ProxyNode*> m_listType1;
    std::vector<ProxyNode*> m_listScore;
    SOUI::SStringW m_strError;
    int m_nError = 0;
    std::vector<plat::ThreadHandle> m_batchThreads;
    plat::DWORD m_dwFetchTick = 0;
    plat::DWORD m_dwListTick = 0;
    ProxyNode* m_pSelected = nullptr;
    int m_bNeedPing = 1;
    SOUI::SStringW m_strMessage;

    // Resolution (the slots are the refresh worker's; the rest is set before the first request).
    HostResolveSlots m_resolve;
    NameLookupBatch m_lookUp = plat::net::LookUpIPv4;
    plat::net::LookupStop m_quit;
    plat::DWORD m_resolveDeadlineMs;
};

// "a:b;c:d;" into {a, b}, {c, d}: items of two decimal numbers joined by a colon, each ended
// by a semicolon (the split helper beside it is SplitText). Nothing calls it.
std::vector<std::pair<int, int>> ParsePairs(const SOUI::SStringW& text);
