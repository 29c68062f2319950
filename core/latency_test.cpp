// The latency test of one node (PingNode) and the batch pinger with its scorer.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/masked_logger.h"
#include "common/text_convert.h"
#include "core/icmp_ping.h"
#include "core/proxy_node_manage.h"
#include "platform/errors.h"
#include "platform/net_addr.h"
#include "platform/net_udp.h"
#include "platform/thread.h"

using SOUI::SStringW;

namespace {

constexpr int kProbeSize = 100;
constexpr int kProbeReplySize = 200;
constexpr plat::DWORD kProbeTimeoutMs = 200;
constexpr plat::DWORD kIcmpTimeoutMs = 1000;
constexpr int kProbeRounds = 2;
constexpr size_t kBatchRun = 5;

// Socket set-up failures, as the node's latency shows them.
constexpr int kLatencySocketError = -1;
constexpr int kLatencySendTimeoutError = -2;
constexpr int kLatencyReceiveTimeoutError = -3;

// Waits for the probe's answer: a datagram from the probed address and port only; others are
// dropped and the wait goes on until the time-out.
plat::DWORD ReceiveProbeReply(plat::net::UdpSocket& socket, const std::string& address) {
    char reply[kProbeReplySize];
    const plat::DWORD start = plat::GetTickCount();
    for (;;) {
        const plat::DWORD spent = plat::GetTickCount() - start;
        if (spent >= kProbeTimeoutMs)
            return plat::kWsaETimedOut;
        int received = 0;
        std::string from;
        uint16_t fromPort = 0;
        const plat::DWORD err = socket.ReceiveFromWithin(
            kProbeTimeoutMs - spent, reply, sizeof(reply), &received, &from, &fromPort);
        if (err != 0)
            return err;
        if (from == address && fromPort == kProbePort)
            return 0;
    }
}

struct UdpOutcome {
    int latency = 0;
    int quality = 0;
    bool setupFailed = false;
    bool stopped = false;
};

// The two-round probe. `stop` (may be null) ends the rounds early.
UdpOutcome UdpProbe(const std::wstring& probeIp, const SStringW& name,
                    const std::atomic<int>* stop) {
    UdpOutcome outcome;
    const std::string address = WideToAnsi(probeIp);
    plat::net::UdpSocket socket;
    if (const plat::DWORD err = socket.Open()) {
        outcome.latency = kLatencySocketError;
        outcome.setupFailed = true;
        g_logger->Error(L"ping socket error %d", static_cast<int>(err));
        return outcome;
    }
    if (const plat::DWORD err = socket.SetSendTimeout(kProbeTimeoutMs)) {
        outcome.latency = kLatencySendTimeoutError;
        outcome.setupFailed = true;
        g_logger->Error(L"ping setsockopt  SO_SNDTIMEO error %d", static_cast<int>(err));
        return outcome;
    }
    if (const plat::DWORD err = socket.SetReceiveTimeout(kProbeTimeoutMs)) {
        outcome.latency = kLatencyReceiveTimeoutError;
        outcome.setupFailed = true;
        g_logger->Error(L"ping setsockopt  SO_RCVTIMEO error %d", static_cast<int>(err));
        return outcome;
    }
    // Port-unreachable reports do not end a receive here: an unconnected socket gets none.

    char probe[kProbeSize] = {};
    probe[0] = static_cast<char>(0xCD);
    probe[1] = static_cast<char>(0xF5);
    int replies = kProbeRounds;
    const plat::DWORD t0 = plat::GetTickCount();
    for (int round = 0; round < kProbeRounds; ++round) {
        if (stop && stop->load()) {
            outcome.stopped = true;
            return outcome;
        }
        if (const plat::DWORD err = socket.SendTo(address, kProbePort, probe, sizeof(probe))) {
            g_logger->Error(L"sendto error %d  %s", static_cast<int>(err), name);
            --replies;
            // A failed send skips the receive for that round, because nothing was sent that could
            // be answered.
            continue;
        }
        if (const plat::DWORD err = ReceiveProbeReply(socket, address)) {
            g_logger->Error(L"udp ping recv error: %d   %s  ", static_cast<int>(err), name);
            --replies;
        }
    }
    // The total time of both rounds is divided by 3: rounds taking 60 ms in all give a latency of
    // 20.
    outcome.latency = static_cast<int>((plat::GetTickCount() - t0) / 3);
    outcome.quality = replies;
    return outcome;
}

// One echo to the address; true when the reply came.
bool IcmpProbe(const std::string& address) {
    uint32_t parsed = plat::net::kInaddrNone;
    plat::net::InetPton4(address, &parsed);
    // Each probe opens and closes its own ICMP socket through a fresh pinger, so batch threads
    // never share one.
    CIcmpPing pinger;
    IcmpReply reply;
    return pinger.Ping(parsed, &reply, kIcmpTimeoutMs) != 0;
}

// The loss text and the quality part of the score.
void ApplyQuality(ProxyNode* node) {
    // Quality 2 adds 800 and quality 1 adds 100. Quality 0 adds nothing and overwrites the latency
    // text with "No Ping", which is why this runs after SetLatencyText.
    if (node->quality == 2) {
        node->score += 800;
        node->loss = L"0%";
    } else if (node->quality == 1) {
        node->score += 100;
        node->loss = L"50%";
    } else {
        node->loss = L"100%";
        node->latency_text = L"No Ping";
    }
}

void SetLatencyText(ProxyNode* node) {
    if (node->latency < 0)
        node->latency_text = L"error";
    else
        node->latency_text.Format(L"%dms", node->latency);
}

}  // namespace

// The score is added to, not reset, so a node's earlier score carries into the result. Example:
// ICMP success after 60 ms gives a latency of 40, then 480 from latency plus 800 from quality,
// 1280 in all. A UDP set-up failure stores only the negative latency. An empty server address sets
// only the loss and the text.
void CProxyNodeManage::PingNode(ProxyNode* node, int useUdp) {
    if (useUdp) {
        const UdpOutcome outcome = UdpProbe(node->ping_ip, node->server_name, nullptr);
        node->latency = outcome.latency;
        if (outcome.setupFailed)
            return;
        node->quality = outcome.quality;
    } else {
        const plat::DWORD t0 = plat::GetTickCount();
        const std::string address = WideToAnsi(node->server_ip);
        if (address.empty()) {
            node->loss = L"100%";
            node->latency_text = L"No Ping";
            return;
        }
        const bool ok = IcmpProbe(address);
        node->quality = ok ? 2 : 0;
        // The elapsed time is scaled by two thirds: 150 ms gives 100.
        node->latency = static_cast<int>(((plat::GetTickCount() - t0) * 2) / 3);
    }
    SetLatencyText(node);
    node->score += (100 - node->latency) * 8;
    ApplyQuality(node);
}

// --- Batch pinger ------------------------------------------------------------------------

void CProxyNodeManage::PingNodeForBatch(ProxyNode* node, int useUdp) {
    if (useUdp) {
        const UdpOutcome outcome = UdpProbe(node->ping_ip, node->server_name, &m_bStop);
        if (outcome.stopped)
            return;
        node->latency = outcome.latency;
        if (!outcome.setupFailed)
            node->quality = outcome.quality;
        return;
    }
    const std::string address = WideToAnsi(node->server_ip);
    if (address.empty()) {
        node->quality = 0;
        return;
    }
    const plat::DWORD t0 = plat::GetTickCount();
    const bool ok = IcmpProbe(address);
    const plat::DWORD elapsed = plat::GetTickCount() - t0;
    node->quality = ok ? 2 : 0;
    // A failed echo usually means the full 1000 ms time-out passed, which gives 333 here.
    node->latency = static_cast<int>(ok ? elapsed : elapsed / 3);
}

// UDP is used when the record has a probe address, otherwise two echoes. With at least one reply
// the latency is the mean time per round: 80 ms for both gives 40.
void CProxyNodeManage::PingRecord(PingRecordInfo* record) {
    if (!record->ping_ip.empty()) {
        const UdpOutcome outcome = UdpProbe(record->ping_ip, SStringW(), &m_bStop);
        if (outcome.stopped)
            return;
        record->latency = outcome.latency;
        if (!outcome.setupFailed)
            record->quality = outcome.quality;
        return;
    }
    const std::string address = WideToAnsi(record->server_ip);
    if (address.empty()) {
        record->quality = 0;
        return;
    }
    const plat::DWORD t0 = plat::GetTickCount();
    int replies = 0;
    for (int round = 0; round < kProbeRounds; ++round)
        replies += IcmpProbe(address) ? 1 : 0;
    const plat::DWORD elapsed = plat::GetTickCount() - t0;
    record->quality = replies;
    record->latency = static_cast<int>(replies ? elapsed / kProbeRounds : elapsed / 3);
}

// Reads each entry under the lock and returns once the index is past the shown list, so a list
// that has shrunk ends the run early. The probe itself runs outside the lock so that other runs
// are not held up.
void CProxyNodeManage::PingBatchThread(size_t first, size_t count) {
    for (size_t i = first; i < first + count && !m_bStop.load(); ++i) {
        ProxyNode* node = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (i >= m_listShown.size())
                return;
            node = m_listShown[i];
        }
        PingNodeForBatch(node, node->ping_ip.empty() ? 0 : 1);
    }
}

// Returns 0 only when there are no nodes. Otherwise it returns 1, even after a stop, in which case
// scoring is skipped. All records are reset and put back in both lists, and the selection is
// cleared before the threads start.
int CProxyNodeManage::PingAll() {
    size_t shown = 0;
    size_t type1 = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nodes.empty())
            return 0;
        m_listShown.clear();
        m_listScore.clear();
        m_pSelected = nullptr;
        m_dwListTick = plat::GetTickCount();
        // Every record is written: none may be one a connect took.
        OwnRecordsLocked();
        for (const std::shared_ptr<ProxyNode>& record : m_nodes) {
            record->latency = 0;
            record->quality = 0;
            record->score = 0;
            m_listShown.push_back(record.get());
            m_listScore.push_back(record.get());
        }
        shown = m_listShown.size();
        type1 = m_listType1.size();
    }
    // Runs of five entries, counted over the type-1 list and then over the shown list; every
    // run probes entries of the shown list.
    std::vector<plat::ThreadHandle> threads;
    for (size_t total : {type1, shown}) {
        // Example: 12 entries give runs starting at 0, 5 and 10, with counts 5, 5 and 2.
        for (size_t first = 0; first < total; first += kBatchRun) {
            const size_t count = std::min(kBatchRun, total - first);
            threads.push_back(
                plat::ThreadHandle::Start([this, first, count] { PingBatchThread(first, count); }));
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The handles are published under the lock while this thread waits on its own copy.
        m_batchThreads = threads;
    }
    for (const plat::ThreadHandle& thread : threads)
        thread.Wait(plat::kInfinite);
    if (!m_bStop.load())
        ScoreNodes();
    std::lock_guard<std::mutex> guard(m_lock);
    m_batchThreads.clear();
    // Clearing the flags only after all threads have ended means a stop request cannot be lost
    // while runs are still going.
    m_bStop = 0;
    m_bNeedPing = 0;
    return 1;
}

void CProxyNodeManage::AddLatencyOffset(ProxyNode* node) {
    if (!node->latency_offset.IsEmpty())
        node->latency += static_cast<int>(std::wcstol(node->latency_offset.c_str(), nullptr, 10));
}

void CProxyNodeManage::ScoreNodes() {
    std::lock_guard<std::mutex> guard(m_lock);
    OwnRecordsLocked();
    for (ProxyNode* node : m_listScore) {
        AddLatencyOffset(node);
        // A negative latency, from a set-up error or a negative offset, gets the "error" text and
        // no score at all.
        if (node->latency < 0) {
            node->latency_text = L"error";
            continue;
        }
        node->latency_text.Format(L"%dms", node->latency);
        node->score += (100 - node->latency) * 8;
        ApplyQuality(node);
        node->score += node->level * 10;
        if (node->max_online != 0)
            node->score += 100 - (node->online * 100) / node->max_online;
    }
}

// Strictly greater, so sorting with this puts the highest score first and treats equal scores as
// equivalent.
bool CProxyNodeManage::CompareScore(const ProxyNode* a, const ProxyNode* b) {
    return a->score > b->score;
}
