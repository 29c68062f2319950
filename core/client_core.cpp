// The controller's life, its view calls and its small stores.
#include "core/client_core.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "common/app_info.h"
#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/machine_id.h"
#include "common/masked_logger.h"
#include "common/user_state.h"
#include "core/main_window_ops.h"
#include "platform/transfer_stop.h"
#include "service/error_reporter.h"
#include "service/log_uploader.h"
// --- connect and exit: push sink ---
#include "service/push_sink.h"
// --- end connect and exit ---

using SOUI::SStringW;

namespace {

constexpr int kMachineIdErrorCode = 12;
// At the end the workers' requests get this long (a network limit) to finish on their own, so
// a log-in on its way comes back and its session is ended; then they are cut short.
constexpr plat::DWORD kEndRequestGraceMs = 5000;
// The end of the exit's bound kept for the hang-up (which waits up to about two seconds for
// the connection to go), the routes, the log and the end of the process.
constexpr std::chrono::milliseconds kCleanUpReserve{3000};
// Workers whose requests were cut short get this long to end before the clean-up.
constexpr std::chrono::milliseconds kCutRequestsReserve{2000};

std::wstring JoinNames(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names) {
        if (!text.empty())
            text += L", ";
        text += name.empty() ? L"?" : name;
    }
    return text;
}

}  // namespace

CClientCore::CClientCore()
    : m_strAppDir(GetExeDirectory()),
      m_pProxyManage(std::make_unique<CProxyManage>()),
      m_hStopEvent(plat::EventHandle::Create(true, false)) {
    m_account.SetRouteSink([this](const std::vector<RouteItem>& routes) { AddRoutes(routes); });
    m_pNodeManage->SetQuitSignals(m_hStopEvent, [this] { return m_bQuitting.load() != 0; });
    // --- connect and exit: push sink ---
    SetPushMessageSink(
        [this](std::vector<std::string> frames) { AddPushMessages(std::move(frames)); });
    // --- end connect and exit ---
    MakeMachineId();
}

CClientCore::~CClientCore() {
    // A worker the shutdown left may touch every member: none goes before it has ended. The
    // program never gets here with one (it ends the process first).
    if (!Shutdown())
        m_workers.WaitAllUntil(CWorkerSet::Clock::time_point::max());
    m_hStopEvent.Close();
    m_pAutoUpdate.reset();
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        m_hUpdateCheckThread.Close();
    }
    m_pProxyManage.reset();
    CErrorReporter::DestroyInstance();
    CLogUploader::DestroyInstance();
}

plat::DWORD CClientCore::ExitWaitMs() {
    if (!m_exitDeadline.HasBegun())
        return plat::kInfinite;
    return CExitDeadline::WaitMsUntil(m_exitDeadline.End() - kCleanUpReserve);
}

bool CClientCore::Shutdown() {
    std::call_once(m_shutdownOnce, [this] {
        using Clock = CWorkerSet::Clock;
        const Clock::time_point workersEnd = m_exitDeadline.End() - kCleanUpReserve;
        // --- connect and exit: push sink ---
        SetPushMessageSink(nullptr);  // waits for a hand-over in progress; the queue stays
        // --- end connect and exit ---
        // Everything a worker polls or waits on is released here, so each one ends soon; a
        // request a worker waits on is cut short after a grace.
        m_bQuitting = 1;
        m_bStopRequested = 1;
        m_hStopEvent.Set();
        m_startWork.Release();
        m_workers.Close();
        m_viewRegistry.UnregisterAll();
        const Clock::time_point graceEnd =
            std::min(Clock::now() + plat::NetworkDuration(kEndRequestGraceMs),
                     workersEnd - kCutRequestsReserve);
        if (!m_workers.WaitAllUntil(graceEnd)) {
            const plat::TransferStop stopTransfers;
            m_workers.WaitAllUntil(workersEnd);
        }
        // A controller that goes while connected leaves neither its tunnel nor its routes,
        // whatever its workers do.
        if (m_pProxyManage->IsActive())
            m_pProxyManage->Disconnect();
        DeleteAddedRoutes();
        const std::vector<std::wstring> left = m_workers.RunningNames();
        if (!left.empty()) {
            m_bWorkersLeft = 1;
            g_logger->Error(L"退出时仍在运行的线程：%s", JoinNames(left).c_str());
        }
    });
    return m_bWorkersLeft == 0;
}

void CClientCore::MakeMachineId() {
    const MachineIdentity identity = ComputeMachineIdentity();
    if (identity.adapterFailed) {
        CErrorReporter::GetInstance()->Report(kMachineIdErrorCode, L"网卡获取失败", L"");
        g_logger->Error(L"网卡获取失败");
    }
    if (identity.cpuidFailed) {
        CErrorReporter::GetInstance()->Report(kMachineIdErrorCode, L"CPUID获取失败", L"");
        g_logger->Error(L"CPUID");
    }
    m_strMachineId = identity.id;
    g_userInfo.strMachineId = identity.id;
}

// --- Views ---------------------------------------------------------------------------------

void CClientCore::NotifyLoginResult(int code) {
    if (code != LOGIN_RESULT_BUSY)
        m_bLoginResultTold = 1;
    m_viewRegistry.Call(ViewSlot::kLogin, [code](IView& view) { view.OnLoginResult(code, 0); });
}

void CClientCore::NotifyConnectionEvent(int code, intptr_t value) {
    m_viewRegistry.Broadcast([code, value](IView& view) { view.OnConnectionEvent(code, value); });
}

void CClientCore::NotifyMainConnectionEvent(int code, intptr_t value) {
    m_viewRegistry.Call(ViewSlot::kMain,
                        [code, value](IView& view) { view.OnConnectionEvent(code, value); });
}

void CClientCore::NotifyMainValue(int value) {
    m_viewRegistry.Call(ViewSlot::kMain, [value](IView& view) { view.OnMainValue(value, 0); });
}

void CClientCore::ExitApp() {
    m_viewRegistry.Call(ViewSlot::kMain, [](IView& view) {
        if (auto* window = dynamic_cast<IMainWindowOps*>(&view))
            window->ExitApp();
    });
}

// --- Small stores --------------------------------------------------------------------------

void CClientCore::SetProxyMode(int mode) {
    m_nProxyMode = mode;
    m_pProxyManage->SetMode(mode);
    m_pProxyManage->SaveMode();
}

void CClientCore::SetOsVersion(const SStringW& version) {
    std::lock_guard<std::mutex> guard(m_dataLock);
    m_strOsVersion = version;
    m_pProxyManage->SetOsVersion(version);
}

SStringW CClientCore::GetOsVersion() {
    std::lock_guard<std::mutex> guard(m_dataLock);
    m_strOsVersion.Trim(L' ');
    return m_strOsVersion;
}

void CClientCore::AddPushMessages(std::vector<std::string> messages) {
    std::lock_guard<std::mutex> guard(m_dataLock);
    if (messages.empty()) {
        m_pushQueue.clear();
        return;
    }
    for (std::string& message : messages)
        m_pushQueue.push_back(std::move(message));
}

std::vector<std::string> CClientCore::GetPushMessages() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_pushQueue;
}

void CClientCore::AddRoutes(std::vector<RouteItem> routes) {
    std::lock_guard<std::mutex> guard(m_dataLock);
    for (RouteItem& route : routes)
        m_routes.push_back(std::move(route));
}

std::vector<RouteItem> CClientCore::GetRoutes() const {
    std::lock_guard<std::mutex> guard(m_dataLock);
    return m_routes;
}

int CClientCore::AddRoutesThroughAdapter(plat::DWORD ifIndex, int adapterCount) {
    const std::vector<RouteItem> routes = GetRoutes();
    return m_route.AddRoutes(ifIndex, adapterCount, &routes);
}

int CClientCore::DeleteAddedRoutes() {
    return m_route.DeleteRoutes();
}

void CClientCore::AddPingResult(PingTask task) {
    if (!task.done)
        return;                  // nobody reads an unfinished one
    SOUI::SArray<PingTask> old;  // freed outside the lock
    std::lock_guard<std::mutex> guard(m_mutex);
    // A test that ends after a newer list was fetched: that list's results alone are shown.
    if (!m_pingTasks.IsEmpty() && m_pingTasks[m_pingTasks.GetCount() - 1].tag != task.tag)
        return;
    std::swap(old, m_pingResults);
    m_pingResults.Add(std::move(task));
}

void CClientCore::GetPingResult(PingTask* out, int tag) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const PingTask& task : m_pingResults) {
        if (task.tag == tag && task.done)
            *out = task;
    }
}

void CClientCore::SaveTipNotice(int value) {
    CIniFile(kConfigFileName).WriteInt(kIniSectionNotice, kIniKeyNoticeTip, value);
    // The notice poller reads the flag from its cache.
    CIniFile(kNoticeCacheFileName).WriteInt(kIniSectionNotice, kNoticeKeyTip, value);
}

void CClientCore::SetUpdateCheckThread(plat::ThreadHandle thread) {
    std::lock_guard<std::mutex> guard(m_threadLock);
    m_hUpdateCheckThread = std::move(thread);
}

plat::ThreadHandle CClientCore::GetUpdateCheckThread() const {
    std::lock_guard<std::mutex> guard(m_threadLock);
    return m_hUpdateCheckThread;
}
