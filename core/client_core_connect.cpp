// The connect road: the one-click connect, the online check, the node, the dial, the success
// steps with the public address, the connect report and the failure report.
#include <string>

#include "common/app_info.h"
#include "common/crash_guard.h"
#include "common/ip_location_db.h"
#include "common/log_buffer.h"
#include "common/masked_logger.h"
#include "common/service_settings.h"
#include "common/text_convert.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/ip_db_missing.h"
#include "core/ui_hooks.h"
#include "core/worker_end.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/error_reporter.h"
#include "service/http_transport.h"
#include "service/reply_parsers.h"
#include "service/text_time.h"
#include "tunnel/dial_target.h"

using SOUI::SStringW;

namespace {

constexpr plat::DWORD kConnectStartDelayMs = 300;
constexpr plat::DWORD kRefreshPollMs = 500;
constexpr plat::DWORD kPublicIpRetryMs = 1000;
constexpr plat::DWORD kLocationWaitMs = 4000;
constexpr int kOnlineElsewhereCode = 20001;
constexpr int kOnlineReportCode = 50;
// What a failure report takes from a node's own texts (its name, its address), in UTF-16
// units: a name may be megabytes long, and the report needs only enough of it to tell the node.
constexpr size_t kReportTextUnits = 256;

DialTarget ToDialTarget(const ProxyNode& node) {
    DialTarget target;
    target.server_ip = node.server_ip;
    target.server_type = node.server_type;
    target.vn_copy = node.vn_copy;
    target.vp_copy = node.vp_copy;
    target.l2tp_key = node.l2tp_key;
    for (int k = 0; k < 3; ++k)
        target.mode_supported[k] = node.mode_supported[k];
    return target;
}

}  // namespace

plat::ThreadHandle CClientCore::StartConnect() {
    return StartConnectWorker(true);
}

void CClientCore::Reconnect() {
    StartConnectWorker(false);
}

int CClientCore::RestartConnect() {
    plat::Sleep(kConnectStartDelayMs);
    StartConnect();
    return 0;
}

plat::ThreadHandle CClientCore::StartConnectWorker(bool clearLog) {
    bool refused = false;
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        // One connect worker at a time: two dials on one connection manager would replace
        // the tunnel object under a running dial.
        bool connecting = m_bConnectStarting;
        {
            std::lock_guard<std::mutex> threads(m_threadLock);
            connecting = connecting || (m_hConnectThread && m_hConnectThread.IsRunning());
        }
        if (connecting) {
            g_logger->Info(L"连接进行中，忽略");
            refused = true;
        } else if (m_nRunningStops > 0) {
            // A running stop keeps its flag: cleared now, it would hang up the new tunnel.
            g_logger->Info(L"停止进行中，忽略连接");
            refused = true;
        } else {
            m_bConnectStarting = true;
            if (clearLog) {
                CLogBuffer::GetInstance()->Clear();
                CLogBuffer::GetInstance()->Add(L"一键代理IP");
            }
            m_bUserStop = 1;
            m_bStopRequested = 0;
            m_nState = CONN_STATE_REQUESTED;
            m_bForcedStop = 0;
        }
    }
    if (refused) {
        // The windows that asked go back to what they showed (views are called unlocked).
        NotifyConnectionEvent(CONN_EVENT_CONNECT_REFUSED, 0);
        return plat::ThreadHandle();
    }
    // The views are called without the lock: a window handling the event may call back.
    NotifyConnectionEvent(CONN_STATE_REQUESTED, 0);

    plat::DWORD startError = 0;
    plat::ThreadHandle worker = StartWorker(
        L"ConnectThread", [this] { return ConnectThread(); }, &startError);
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        {
            std::lock_guard<std::mutex> threads(m_threadLock);
            m_hConnectThread = worker;
        }
        m_bConnectStarting = false;
    }
    if (startError != 0)
        FailConnectStart(static_cast<int>(startError));
    return worker;
}

plat::DWORD CClientCore::ConnectThread() {
    // A connect that throws before it is connected is a failed one, unless a stop took over:
    // no tunnel of it stays up, and the windows hear the failure with the code of the report
    // the worker set sends for it.
    const CWorkerEnd end([this](bool thrown) {
        if (!thrown || g_bConnected || m_bStopRequested)
            return;
        m_pProxyManage->Disconnect();
        m_nState = CONN_STATE_FAILED;
        NotifyConnectionEvent(CONN_STATE_FAILED, kCrashErrorCode);
    });
    m_nState = CONN_STATE_CONNECTING;
    plat::Sleep(kConnectStartDelayMs);
    if (!CheckOnline()) {
        m_nState = CONN_STATE_ONLINE_ELSEWHERE;
        return 0;
    }
    // Waits while the node list is fetched or tested; the exit or a stop ends the wait.
    while (m_nRefreshState != 0 && m_nRefreshState != 2 && !m_bQuitting && !m_bStopRequested)
        plat::Sleep(kRefreshPollMs);
    if (m_bQuitting || m_bStopRequested) {
        g_logger->Info(L"跳出代理");
        return 0;
    }
    CLogBuffer::GetInstance()->Add(L"开始获取服务器列表");

    // The main window keeps the node's address: the record stays alive in m_dialNode until
    // the next attempt hands the window another one.
    bool lookupStopped = false;
    const std::shared_ptr<const ProxyNode> node = LookUpAgain(ChooseConnectNode(), &lookupStopped);
    if (lookupStopped) {  // as a stop that came before the lookup
        g_logger->Info(L"跳出代理");
        return 0;
    }
    m_viewRegistry.Call(ViewSlot::kMain, [&node](IView& view) {
        view.OnNodeSelected(reinterpret_cast<intptr_t>(node.get()), 0);
    });
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        if (node)
            m_dialNode = node;
    }
    if (!node) {
        OnNoServer();
        return 0;
    }

    CLogBuffer::GetInstance()->AddFormat(L"服务器名称: %s", node->server_name.str());
    {
        ProxyStatusInfo info{node->server_name, node->latency_text, ModeNameForEvent2()};
        NotifyMainConnectionEvent(CONN_STATE_CONNECTING, reinterpret_cast<intptr_t>(&info));
    }
    if (m_bStopRequested)  // a stop came before the dial: nothing to dial
        return 0;

    const int connected = m_pProxyManage->Connect(ToDialTarget(*node));
    if (connected == 1) {
        OnConnected(*node);
        return 0;
    }
    m_nState = CONN_STATE_FAILED;
    // The attempt swept the earlier tunnel of a node switch: nothing is connected now.
    g_bConnected = 0;
    // A dial ended by a forced stop is not reported; one ended by an ordinary stop is.
    if (!m_bForcedStop)
        ReportConnectFail(*node);
    return 0;
}

int CClientCore::CheckOnline() {
    const AccountInfo account = GetLoginAccount();
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlConnectingCheck(), reply, error,
                 ConnectingCheckBody(account.name, account.encodedPassword, g_strToken,
                                     g_userInfo.strMachineId))) {
        g_logger->Error(L"%s", error.str());
        return 0;
    }
    SStringW msg;
    int code = 0;
    const bool ok = ParseCheckOnlineReply(ReplyBytes(reply), msg, code);
    {
        std::lock_guard<std::mutex> guard(m_dataLock);
        m_strReplyMsg = msg;
    }
    if (ok)
        return 1;
    if (code == kOnlineElsewhereCode) {
        NotifyConnectionEvent(CONN_STATE_ONLINE_ELSEWHERE, 0);
        g_logger->Info(L"多人在线界面跳出");
        CErrorReporter::GetInstance()->Report(kOnlineReportCode, L"online ", L"");
    }
    return 0;
}

void CClientCore::OnNoServer() {
    NotifyConnectionEvent(CONN_STATE_NO_SERVER, 0);
    m_nState = CONN_STATE_NO_SERVER;
}

void CClientCore::OnConnected(const ProxyNode& node) {
    if (plat::ThreadHandle report = TakeThread(m_hReportThread))
        report.Wait(plat::kInfinite);

    // Events 3 and 22 name the dialled node, not the selection of now (the user may have
    // picked another one during the dial).
    const SStringW modeName = m_pProxyManage->GetCurrentModeName();
    bool stopped = false;
    {
        std::lock_guard<std::mutex> order(m_connectedEventLock);
        {
            // A stop that came while the dial ended wins: it sets its flag under this lock,
            // so "connected" is never set after a stop began.
            std::lock_guard<std::mutex> guard(m_connectLock);
            stopped = m_bStopRequested != 0;
            if (!stopped)
                g_bConnected = 1;
        }
        if (!stopped) {
            g_strPublicIpLocation = L"";
            g_strPublicIp = L"";
            m_viewRegistry.Broadcast([&](IView& view) {
                ProxyStatusInfo info{node.server_name, node.latency_text, modeName};
                view.OnConnectionEvent(CONN_STATE_CONNECTED, reinterpret_cast<intptr_t>(&info));
            });
            m_nState = CONN_STATE_CONNECTED;
        }
    }
    if (stopped) {
        // The stop may have looked before the dial made its tunnel: hang it up here.
        m_pProxyManage->Disconnect();
        return;
    }

    if (!QueryPublicIp() && !m_bStopRequested && g_bConnected) {
        plat::Sleep(kPublicIpRetryMs);
        if (!m_bStopRequested && g_bConnected)
            QueryPublicIp();
    }
    if (m_bStopRequested || !g_bConnected)
        return;
    m_viewRegistry.Broadcast([&](IView& view) {
        if (!g_bConnected)
            return;
        ProxyStatusInfo info{node.server_name, node.latency_text, modeName};
        view.OnConnectionEvent(CONN_EVENT_IPINFO, reinterpret_cast<intptr_t>(&info));
    });
    if (!g_bConnected)
        return;
    // A report that cannot start hands the connection to the monitor at once, as one that
    // throws does.
    plat::DWORD startError = 0;
    plat::ThreadHandle report = StartWorker(
        L"ConnectReportThread", [this] { return ConnectReportThread(); }, &startError);
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        m_hReportThread = report;
    }
    if (startError != 0 && !m_bStopRequested)
        StartMonitor();
}

int CClientCore::QueryPublicIp() {
    std::wstring reply;
    SStringW error;
    if (!ApiGet(GetServiceSettings().publicIpUrl.c_str(), reply, error))
        return 0;
    g_strPublicIpLocation = L"";
    SStringW ip;
    SStringW location;
    const bool found = ParsePublicIpPage(SStringW(reply), &ip, &location);
    g_strPublicIp = ip;
    g_strPublicIpLocation = location;
    return found ? 1 : 0;
}

void CClientCore::LookupIpLocation() {
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        m_strIpProvince.clear();
        m_strIpCity.clear();
        m_strIpIsp.clear();
    }
    // The program folder's database. A missing file is shown to the user without holding up
    // this worker (a stop waits for it); the report then carries empty parts.
    const std::wstring database =
        (GetExeDirectory() + L"\\").str() + plat::Utf8ToWide(kIpDbFileName);
    if (!plat::fs::Exists(database, false)) {
        g_logger->Error(L"本地文件brimla.dat丢失");
        ShowIpDbMissing();
        return;
    }
    std::string found;
    if (!IpDbLookup(WideToAnsi(g_strPublicIp.str()).c_str(), &found, plat::fs::Path(database)) ||
        found.empty())
        return;
    IpLocationParts parts;
    SplitIpLocation(plat::Utf8ToWide(found), &parts);
    std::lock_guard<std::mutex> guard(m_connectLock);
    m_strIpProvince = parts.province;
    m_strIpCity = parts.city;
    m_strIpIsp = parts.isp;
}

void CClientCore::ShowIpDbMissing() {
    if (m_bIpDbMessageOpen.exchange(1) != 0)
        return;  // the box is still open
    const plat::ThreadHandle shown = StartWorker(L"IpDbMissingBox", [this] {
        const CWorkerEnd end([this](bool) { m_bIpDbMessageOpen = 0; });
        ShowCoreMessageBox(kIpDbMissingText, kIpDbMissingCaption);
        return 0;
    });
    if (!shown)
        m_bIpDbMessageOpen = 0;
}

IpLocationParts CClientCore::GetPublicIpLocation() const {
    std::lock_guard<std::mutex> guard(m_connectLock);
    return IpLocationParts{m_strIpProvince, m_strIpCity, m_strIpIsp};
}

void CClientCore::ReportConnecting(const ProxyNode& node) {
    if (!m_account.IsLocationDone())
        plat::Sleep(kLocationWaitMs);
    LookupIpLocation();
    // The body builder escapes the parts itself; the members keep the escaped form too.
    IpLocationParts parts;
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        parts = IpLocationParts{m_strIpProvince, m_strIpCity, m_strIpIsp};
        m_strIpProvince = EscapeUnicode(SStringW(m_strIpProvince)).str();
        m_strIpCity = EscapeUnicode(SStringW(m_strIpCity)).str();
        m_strIpIsp = EscapeUnicode(SStringW(m_strIpIsp)).str();
    }
    const AccountInfo account = GetLoginAccount();
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlConnecting(), reply, error,
                 ConnectingBody(g_strUserName, account.encodedPassword, node.id, g_strPublicIp,
                                m_pProxyManage->GetCurrentModeName(), SStringW(parts.province),
                                SStringW(parts.city), SStringW(parts.isp), g_userInfo.strMachineId,
                                g_strToken)))
        g_logger->Error(L"connecting  提交失败 %s", error.str());
    SStringW msg;
    const bool ok = ParseConnectReply(ReplyBytes(reply), msg);
    {
        std::lock_guard<std::mutex> guard(m_dataLock);
        m_strReplyMsg = msg;
    }
    if (!ok)
        g_logger->Error(L"connecting 提交失败 %s", msg.str());
}

void CClientCore::ReportConnectFail(const ProxyNode& node) {
    int code = m_pProxyManage->GetError();
    SStringW text = m_pProxyManage->GetErrorText();
    if (m_pProxyManage->IsStopping()) {
        // The stop hung the dial up: the code a dial cut off by a hang-up gives.
        code = static_cast<int>(plat::kRasPortDisconnected);
        text = plat::RasErrorText(plat::kRasPortDisconnected);
    }
    NotifyConnectionEvent(CONN_STATE_FAILED, code);
    // The node's texts go in part.
    std::wstring message(plat::Utf16Prefix(node.server_name.str(), kReportTextUnits));
    message.append(L"   ").append(text.str());
    std::wstring memo(plat::Utf16Prefix(node.server_ip, kReportTextUnits));
    memo.append(plat::FormatW(L"   mode:%d", m_pProxyManage->GetMode()));
    CErrorReporter::GetInstance()->Report(code, SStringW(std::move(message)),
                                          SStringW(std::move(memo)));
}

// The manager's own record, shared: a long node list is not copied for the dial.
std::shared_ptr<const ProxyNode> CClientCore::ChooseConnectNode() {
    ConnectNodeSource source;
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        source = m_nodeSource;
    }
    if (source) {
        std::optional<ProxyNode> node = source();
        return node ? std::make_shared<const ProxyNode>(std::move(*node)) : nullptr;
    }
    return m_pNodeManage ? m_pNodeManage->ShareSelectedNode() : nullptr;
}

std::shared_ptr<const ProxyNode> CClientCore::LookUpAgain(std::shared_ptr<const ProxyNode> node,
                                                          bool* stopped) {
    *stopped = false;
    if (!node || !node->server_ip.empty() || node->server_host.empty() || !m_pNodeManage)
        return node;
    plat::net::LookupStop stop;
    stop.event = m_hStopEvent;
    stop.flag = [this] { return m_bQuitting != 0 || m_bStopRequested != 0; };
    const std::wstring address = m_pNodeManage->LookUpServerAgain(*node, stop, stopped);
    if (*stopped)
        return node;  // no failure: the connect gives way to the stop
    if (address.empty()) {
        g_logger->Info(L"节点地址再次解析失败：%s", AnsiToWide(node->server_host));
        return node;
    }
    auto found = std::make_shared<ProxyNode>(*node);
    SetNodeServerIp(*found, address);
    found->server_host.clear();
    return found;
}

SStringW CClientCore::ModeNameForEvent2() const {
    // Before the first connection of a run no mode was used yet: the mode about to be dialled.
    const SStringW used = m_pProxyManage->GetCurrentModeName();
    return used.IsEmpty() ? m_pProxyManage->GetModeName(m_pProxyManage->GetMode()) : used;
}

void CClientCore::SetConnectNodeSource(ConnectNodeSource source) {
    std::lock_guard<std::mutex> guard(m_connectLock);
    m_nodeSource = std::move(source);
}

std::shared_ptr<const ProxyNode> CClientCore::GetDialNode() const {
    std::lock_guard<std::mutex> guard(m_connectLock);
    return m_dialNode;
}

plat::ThreadHandle CClientCore::TakeThread(plat::ThreadHandle& slot) {
    std::lock_guard<std::mutex> guard(m_threadLock);
    plat::ThreadHandle taken = slot;
    slot = plat::ThreadHandle();
    return taken;
}
