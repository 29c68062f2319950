// The end of a run: the stop for exit and log-out, the log-out report and the restart.
#include <string>
#include <vector>

#include "common/app_version.h"
#include "common/masked_logger.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "core/client_core.h"
#include "core/ui_hooks.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "service/api_bodies.h"
#include "service/api_urls.h"
#include "service/http_transport.h"
#include "service/push_channel.h"
#include "service/text_chain.h"

using SOUI::SStringW;

namespace {

constexpr plat::DWORD kLogoutWaitMs = 3000;
constexpr plat::DWORD kExitGraceMs = 500;
constexpr wchar_t kRestartArgument[] = L"change";
constexpr int kRestartExitCode = -1;
// How long the ending client waits for the new one to claim the single-instance name.
constexpr plat::DWORD kHandOverMs = 30000;
constexpr plat::DWORD kNormalExitDelayMs = 50;

// The part of a wait of `ms` that leaves `kept` for a later step (without limit stays so).
plat::DWORD Keeping(plat::DWORD ms, plat::DWORD kept) {
    if (ms == plat::kInfinite)
        return ms;
    return ms > kept ? ms - kept : 0;
}

}  // namespace

int CClientCore::StopAll() {
    plat::ThreadHandle logout;
    // A stop under way (the stop pressed, or the exit confirmed while connected, and the exit
    // again during its countdown) is the one stop: the exit joins it rather than adding one.
    const bool stopping = RunningStops() > 0;
    const int state = m_nState.load();
    if (state == CONN_STATE_CONNECTED && (g_bConnected || !stopping)) {
        if (g_bConnected && !stopping)
            StartStopWorker(1);
    } else {
        {
            // Under the lock a dial's success is checked with: no "connected" after this.
            std::lock_guard<std::mutex> guard(m_connectLock);
            m_bStopRequested = 1;
            m_bQuitting = 1;
        }
        if (state == CONN_STATE_REQUESTED || state == CONN_STATE_CONNECTING) {
            // A dial in progress is cut (hung up), not waited out: no tunnel comes up after
            // the exit, and its failure is not reported.
            m_bForcedStop = 1;
            m_pProxyManage->Disconnect();
        }
        // The stop under way sends its report before the log-out ends the session: awaited
        // within the exit's bound, which keeps the log-out its own wait.
        if (stopping && !WaitForStopWorker(Keeping(ExitWaitMs(), kLogoutWaitMs)))
            g_logger->Error(L"退出时停止代理未结束，先行登出");
        logout = StartLogout();
    }
    if (!GetRoutes().empty())
        DeleteAddedRoutes();
    if (logout)
        CoreWait(logout, kLogoutWaitMs);
    plat::Sleep(kExitGraceMs);
    return 1;
}

plat::ThreadHandle CClientCore::StartLogout() {
    std::lock_guard<std::mutex> guard(m_logoutLock);
    // One that cannot start leaves the session to the service's own end, and a later call
    // tries again.
    if (!m_hLogoutThread)
        m_hLogoutThread = StartWorker(L"LogoutThread", [this] { return LogoutThread(); });
    return m_hLogoutThread;
}

plat::DWORD CClientCore::LogoutThread() {
    m_bSessionOpen = 0;
    const AccountInfo account = GetLoginAccount();
    std::wstring reply;
    SStringW error;
    ApiPost(GetApiUrlUserLogout(), reply, error,
            LogoutBody(account.name, account.encodedPassword, g_strToken, g_userInfo.strMachineId,
                       GetAppVersionText()));
    return 0;
}

void CClientCore::SetMainWindowHooks(MainWindowHooks hooks) {
    std::lock_guard<std::mutex> guard(m_connectLock);
    m_mainWindowHooks = std::move(hooks);
}

int CClientCore::Restart() {
    MainWindowHooks hooks;
    {
        std::lock_guard<std::mutex> guard(m_connectLock);
        hooks = m_mainWindowHooks;
    }
    if (hooks.closePushChannel)
        hooks.closePushChannel();
    else
        PushCloseAndWait();

    // The program's own file, started with the single argument "change" (no shell).
    plat::ProcessId pid = 0;
    const plat::DWORD error =
        plat::StartProcess(plat::fs::ExePath(), std::vector<std::wstring>{kRestartArgument}, &pid);
    if (error != 0) {
        g_logger->Error(L"重启失败 %d", static_cast<int>(error));
        return 0;
    }
    // The routes this run added go with it; the new run adds them again at its log-in.
    DeleteAddedRoutes();
    if (hooks.destroyMainWindow)
        hooks.destroyMainWindow();
    // The single-instance name passes to the new process with no gap for a third start.
    std::wstring name;
    {
        std::lock_guard<std::mutex> guard(m_updateExitLock);
        name = m_strInstanceName;
    }
    if (!name.empty()) {
        if (const plat::DWORD handOver = plat::HandOverSingleInstance(name, pid, kHandOverMs))
            g_logger->Error(L"重启时单实例交接失败 %d", static_cast<int>(handOver));
    }
    plat::ExitNow(kRestartExitCode);
    return 1;  // only with the test hook of ExitNow
}

void CClientCore::NormalExit() {
    plat::Sleep(kNormalExitDelayMs);
    g_logger->Info(L"----------------------------------------------正常退出1");
    plat::ExitNow(kRestartExitCode);
}

SStringW CClientCore::BuildRegionReportBody() const {
    SStringW body;
    if (m_nLoginResult != 0) {
        body.Format(L"mask=%s&appversion=%s", m_strMachineId.str(), GetAppVersionText().str());
        return body;
    }
    const AccountInfo account = GetLoginAccount();
    const ClientLocation where = m_account.Location();
    body.Format(L"username=%s&password=%s&province=%s&city=%s&isp=%s&token=%s&area=%s&mask=%s",
                account.name.str(), account.encodedPassword.str(), where.province, where.city,
                where.isp, L"", where.area,
                EncodeParamW(g_userInfo.strMachineId.str(), FieldKey()).str());
    return body;
}
