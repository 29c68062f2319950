// The life of a connection after the dial: the report worker and its pre-delay, the monitor,
// the stop with its countdown and stop report, the forced stop and the node switch.
#include <cwchar>
#include <mutex>
#include <string>
#include <utility>

#include "common/crash_guard.h"
#include "common/log_buffer.h"
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/log_rule.h"
#include "core/ui_hooks.h"
#include "core/worker_end.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/log_uploader.h"
#include "service/reply_parsers.h"

using SOUI::SStringW;

namespace {

constexpr int kPreDelayPasses = 40;  // x 500 ms before the monitor starts
constexpr plat::DWORD kPreDelayPassMs = 500;
constexpr int kMonitorPasses = 301;  // x 400 ms per cycle
constexpr plat::DWORD kMonitorPassMs = 400;
constexpr int kUploaderTickEvery = 10;
constexpr plat::DWORD kCountdownStepMs = 1000;
}  // namespace

plat::DWORD CClientCore::ConnectReportThread() {
    if (!g_bConnected)
        return 0;
    // A report that throws still hands the connection to the monitor, which sees it drop.
    bool handedOver = false;
    const CWorkerEnd end([this, &handedOver](bool thrown) {
        if (thrown && !handedOver && !m_bStopRequested)
            StartMonitor();
    });
    const std::shared_ptr<const ProxyNode> node = GetDialNode();
    if (node)
        ReportConnecting(*node);
    for (int pass = 0; pass < kPreDelayPasses; ++pass) {
        plat::Sleep(kPreDelayPassMs);
        if (m_bStopRequested)
            return 0;
    }
    handedOver = true;
    StartMonitor();
    return 0;
}

void CClientCore::StartMonitor() {
    // Without its monitor the connection stays as it is; a stop ends it as always.
    plat::ThreadHandle monitor = StartWorker(L"MonitorThread", [this] { return MonitorThread(); });
    std::lock_guard<std::mutex> guard(m_threadLock);
    m_hMonitorThread = monitor;
}

plat::DWORD CClientCore::MonitorThread() {
    CLogUploader* uploader = CLogUploader::GetInstance();
    {
        const std::shared_ptr<const ProxyNode> node = GetDialNode();
        const ClientLocation where = m_account.Location();
        uploader->PreparePingLog(
            m_account.UserName(), m_account.Password(), where.province, where.city, where.isp,
            m_strMachineId, node ? node->server_ip : std::wstring(),
            node ? static_cast<int>(std::wcstol(node->id.c_str(), nullptr, 10)) : 0);
    }
    for (;;) {
        for (int k = 0; k < kMonitorPasses; ++k) {
            if (m_bStopRequested)
                return 0;
            plat::Sleep(kMonitorPassMs);
            if (k % kUploaderTickEvery == 0)
                uploader->Tick();
        }
        if (m_bStopRequested || !m_pProxyManage)
            return 0;
        if (const std::shared_ptr<IVpn> vpn = m_pProxyManage->GetVpn()) {
            if (vpn->IsConnected())
                continue;
            m_pProxyManage->SetErrorText(vpn->GetErrorText());
        }
        // The tunnel dropped.
        m_bUserStop = 0;
        StartStopWorker(0);
        return 0;
    }
}

int CClientCore::StopProxy(int bHangUp) {
    StartStopWorker(bHangUp);
    return 1;
}

int CClientCore::ForceStopProxy() {
    g_logger->Info(L"代理强制退出");
    m_bForcedStop = 1;
    m_pNodeManage->m_bStop = 1;
    StartStopWorker(1);
    return 1;
}

void CClientCore::StartStopWorker(int bHangUp) {
    {
        // Counted before the flag is set, under the lock a connect request checks it with.
        std::lock_guard<std::mutex> guard(m_connectLock);
        ++m_nRunningStops;
        m_bStopRequested = 1;
    }
    plat::DWORD startError = 0;
    plat::ThreadHandle worker = StartWorker(
        L"StopThread", [this, bHangUp] { return StopThread(bHangUp); }, &startError);
    if (worker) {
        std::lock_guard<std::mutex> guard(m_threadLock);
        m_hStopThread = std::move(worker);
    } else {
        if (startError == 0) {
            EndRunningStop(-1);  // shutting down: the controller's end cleans up
            return;
        }
        // Without a worker the stop still ends, as one that throws: the tunnel hung up here,
        // the windows told "stopped" and a connect may start again.
        g_bConnected = 0;
        if (bHangUp)
            m_pProxyManage->Disconnect();
        else
            m_pProxyManage->TakeConnectedTime();
        EndStop();
    }
}

bool CClientCore::WaitForStopWorker(plat::DWORD ms) {
    plat::ThreadHandle stop;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        stop = m_hStopThread;
    }
    return !stop || CoreWait(stop, ms) == plat::kWaitObject0;
}

void CClientCore::FailConnectStart(int error) {
    // As a connect that fails before its dial: no tunnel of it (a node switch's earlier one
    // included) stays up, and the windows hear the failure with the error.
    if (g_bConnected)
        m_pProxyManage->Disconnect();
    g_bConnected = 0;
    m_nState = CONN_STATE_FAILED;
    NotifyConnectionEvent(CONN_STATE_FAILED, error);
}

void CClientCore::EndRunningStop(int state) {
    std::lock_guard<std::mutex> guard(m_connectLock);
    if (state >= 0)
        m_nState = state;
    --m_nRunningStops;
}

int CClientCore::RunningStops() const {
    std::lock_guard<std::mutex> guard(m_connectLock);
    return m_nRunningStops;
}

plat::DWORD CClientCore::StopThread(int bHangUp) {
    // A stop that throws still ends: the tunnel is hung up, the windows hear "stopped" and a
    // connect may start again.
    bool ended = false;
    const CWorkerEnd end([this, bHangUp, &ended](bool thrown) {
        if (!thrown || ended)
            return;
        if (bHangUp)
            m_pProxyManage->Disconnect();
        EndStop();
    });
    {
        // A "connected" on its way to the windows goes out before the countdown.
        std::lock_guard<std::mutex> order(m_connectedEventLock);
    }
    g_bConnected = 0;
    // A countdown that cannot start is left out: the stop ends as always.
    const plat::ThreadHandle countdown =
        StartWorker(L"ExitCountdownThread", [this] { return ExitCountdownThread(); });
    g_logger->Info(L"停止结束");
    if (plat::ThreadHandle monitor = TakeThread(m_hMonitorThread))
        monitor.Wait(plat::kInfinite);
    if (bHangUp)
        m_pProxyManage->Disconnect();
    else
        m_pProxyManage->TakeConnectedTime();  // the tunnel is gone already
    if (countdown)
        countdown.Wait(plat::kInfinite);
    if (plat::ThreadHandle report = TakeThread(m_hReportThread))
        report.Wait(plat::kInfinite);
    // A dial this stop cut off ends first (state 8), so the stop's end is the last word.
    plat::ThreadHandle connect;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        connect = m_hConnectThread;
    }
    if (connect)
        connect.Wait(plat::kInfinite);
    ended = true;
    EndStop();
    ReportStop();
    g_logger->Info(L"%s", kLogRule);
    return 0;
}

plat::DWORD CClientCore::ExitCountdownThread() {
    ExitCountdown();
    return 0;
}

void CClientCore::ExitCountdown() {
    for (int n = 3; n >= 1; --n) {
        NotifyConnectionEvent(CONN_STATE_STOPPING, n);
        plat::Sleep(kCountdownStepMs);
    }
    g_logger->Info(L"3秒退出");
    m_nState = CONN_STATE_STOPPING;
    g_bConnected = 0;
}

void CClientCore::EndStop() {
    const plat::DWORD connectedMs = m_pProxyManage->GetConnectedMs();
    // The stop is over for a new connect (one state change under the connect's lock), also
    // when telling the windows fails.
    const CWorkerEnd end([this](bool) { EndRunningStop(CONN_STATE_STOPPED); });
    if (m_bUserStop)
        NotifyConnectionEvent(CONN_STATE_STOPPED, 0);
    else
        NotifyConnectionEvent(CONN_EVENT_DROPPED, reinterpret_cast<intptr_t>(kDroppedEventText));
    g_logger->Info(L"代理断开  链接时间:%d", static_cast<int>(connectedMs));
}

void CClientCore::ReportStop() {
    const AccountInfo account = GetLoginAccount();
    std::wstring reply;
    SStringW error;
    if (!ApiPost(GetApiUrlConnectingStop(), reply, error,
                 ConnectingStopBody(g_strUserName, account.encodedPassword, g_userInfo.strMachineId,
                                    g_strToken)))
        g_logger->Error(L"代理停止 提交失败 %s", error.str());
    SStringW msg;
    const bool ok = ParseConnectReply(ReplyBytes(reply), msg);
    {
        std::lock_guard<std::mutex> guard(m_dataLock);
        m_strReplyMsg = msg;
    }
    if (!ok)
        g_logger->Error(L"代理停止 提交失败 %s", msg.str());
}

int CClientCore::SwitchNode() {
    CLogBuffer::GetInstance()->Add(L"切换节点开始");
    NotifyMainConnectionEvent(CONN_STATE_REQUESTED, 0);
    // A switch that cannot start fails as one that throws before its connect.
    plat::DWORD startError = 0;
    StartWorker(
        L"SwitchNodeThread", [this] { return SwitchNodeThread(); }, &startError);
    if (startError != 0) {
        {
            std::lock_guard<std::mutex> guard(m_connectLock);
            m_bStopRequested = 1;  // the report and the monitor end
        }
        FailConnectStart(static_cast<int>(startError));
    }
    return 1;
}

plat::DWORD CClientCore::SwitchNodeThread() {
    // A switch that throws before its connect is a failed connect: the tunnel it was leaving
    // is hung up and the windows hear the failure.
    bool connectAsked = false;
    const CWorkerEnd end([this, &connectAsked](bool thrown) {
        if (!thrown || connectAsked || m_bQuitting)
            return;
        m_pProxyManage->Disconnect();
        g_bConnected = 0;
        m_nState = CONN_STATE_FAILED;
        NotifyConnectionEvent(CONN_STATE_FAILED, kCrashErrorCode);
    });
    m_bStopRequested = 1;
    if (plat::ThreadHandle report = TakeThread(m_hReportThread))
        report.Wait(plat::kInfinite);
    if (plat::ThreadHandle monitor = TakeThread(m_hMonitorThread))
        monitor.Wait(plat::kInfinite);
    // The connect worker of the running connection ends right after its success steps.
    if (plat::ThreadHandle connect = TakeThread(m_hConnectThread))
        connect.Wait(plat::kInfinite);
    if (m_bQuitting)
        return 0;
    connectAsked = true;
    StartConnect();
    return 0;
}

void CClientCore::NotifyCode9() {
    NotifyConnectionEvent(CONN_STATE_CODE9, 0);
    m_nState = CONN_STATE_CODE9;
}
