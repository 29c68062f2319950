// Update driving: the check at start, the check and download workers and the hand-over to the
// mover "update.exe".
#include <string>
#include <vector>

#include "common/crash_guard.h"
#include "common/masked_logger.h"
#include "core/client_core.h"
#include "core/main_window_ops.h"
#include "core/update_check_codes.h"
#include "core/worker_end.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "update/update_records.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kMoverName[] = L"update.exe";
constexpr wchar_t kMoverArgument[] = L"updater";
constexpr int kMoverMissingCode = 122;
constexpr size_t kMaxDeletePath = 260;

}  // namespace

SStringW CClientCore::MoverPath() const {
    return m_strAppDir + L"\\" + kMoverName;
}

void CClientCore::CheckUpdate() {
    if (!plat::fs::Exists(MoverPath().str(), false)) {
        g_logger->Error(L"自动更新文件 %s丢失", kMoverName);
        SStringW text;
        text.Format(L"文件缺失，请到官网重新下载,错误码:%d", kMoverMissingCode);
        m_viewRegistry.Call(ViewSlot::kLogin, [&text](IView& view) {
            return view.OnUpdateCheckState(UPDATE_CHECK_MISSING,
                                           reinterpret_cast<intptr_t>(text.c_str()));
        });
        CErrorReporter::GetInstance()->Report(kMoverMissingCode, L"自动更新的文件丢失，查找不到",
                                              L"");
        return;
    }
    // Kept under the lock before the worker runs, so a log-in started next waits for it.
    plat::DWORD startError = 0;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        m_updateCheckWait.Begin();
        m_bUpdateCheckTold = 0;
        m_hUpdateCheckThread = StartHeldWorker(
            L"CheckUpdateThread", [this] { return CheckUpdateThread(); }, &startError);
    }
    // A check that cannot start is a failed check: the login page it would hold is usable.
    if (startError != 0 && m_updateCheckWait.Arrive())
        NotifyUpdateCheckState(UPDATE_CHECK_ERROR, static_cast<int>(startError));
}

plat::DWORD CClientCore::CheckUpdateThread() {
    // A check that throws is a failed check, shown as one unless the log-in went on without
    // it: the login page it holds becomes usable.
    const CWorkerEnd end([this](bool thrown) {
        if (thrown && !m_bUpdateCheckTold && m_updateCheckWait.Arrive())
            NotifyUpdateCheckState(UPDATE_CHECK_ERROR, kCrashErrorCode);
    });
    DoCheckUpdate();
    return 0;
}

void CClientCore::DoCheckUpdate() {
    m_pAutoUpdate.reset();
    m_pAutoUpdate = CAutoUpdate::Create();
    m_pAutoUpdate->SetUpdaterStarter([this] { RunUpdater(); });
    // The list and the downloads end as soon as the program quits: the exit never waits on
    // them.
    m_pAutoUpdate->SetCancelCheck([this] { return m_bQuitting.load() != 0; });

    NotifyUpdateCheckState(UPDATE_CHECK_BEGIN, 0);
    const plat::DWORD begin = plat::GetTickCount();
    const bool checked = m_pAutoUpdate->Check() != 0;
    if (!m_updateCheckWait.Arrive()) {
        // The log-in went on without this check: its result is only logged.
        g_logger->Info(L"自动更新检测结果晚于登录，不再处理：检测%d 需要更新%d 状态%d %s 用时%d",
                       checked ? 1 : 0, static_cast<int>(m_pAutoUpdate->m_bNeedUpdate),
                       static_cast<int>(m_pAutoUpdate->m_nStatus), m_pAutoUpdate->m_strError,
                       static_cast<int>(plat::GetTickCount() - begin));
        return;
    }
    if (checked) {
        if (m_pAutoUpdate->m_bNeedUpdate) {
            if (NotifyUpdateCheckState(UPDATE_CHECK_ASK, 0) != 0) {
                g_logger->Info(L"需要自动更新 %d", static_cast<int>(plat::GetTickCount() - begin));
                NotifyUpdateCheckState(UPDATE_CHECK_RUN, 0);
                return;
            }
        }
        NotifyUpdateCheckState(UPDATE_CHECK_NONE, 0);
        g_logger->Info(L"无需自动更新 %d", static_cast<int>(plat::GetTickCount() - begin));
        return;
    }
    if (m_bQuitting)
        return;  // the list was cut off by the exit: nothing to show or report
    const int status = m_pAutoUpdate->m_nStatus;
    NotifyUpdateCheckState(UPDATE_CHECK_ERROR, status);
    SStringW text;
    text.Format(L"自动更新检测失败  %s  %d", m_pAutoUpdate->m_strError, status);
    g_logger->Error(L"%s", text);
    CErrorReporter::GetInstance()->Report(status, text, L"");
}

int CClientCore::NotifyUpdateCheckState(int code, intptr_t value) {
    if (code == UPDATE_CHECK_RUN || code == UPDATE_CHECK_NONE || code == UPDATE_CHECK_ERROR)
        m_bUpdateCheckTold = 1;
    return m_viewRegistry.Call(ViewSlot::kLogin, [code, value](IView& view) {
        return view.OnUpdateCheckState(code, value);
    });
}

void CClientCore::FailUpdateDownload(int error) {
    SStringW text;
    text.Format(L"错误码:%d 更新失败", error);
    m_viewRegistry.Call(ViewSlot::kLogin, [&text](IView& view) {
        view.OnUpdateProgress(UPDATE_SINK_ERROR, reinterpret_cast<intptr_t>(text.c_str()));
    });
}

plat::DWORD CClientCore::UpdateThread() {
    // A download that throws is a failed one: the login page it holds becomes usable.
    const CWorkerEnd end([this](bool thrown) {
        if (thrown)
            FailUpdateDownload(kCrashErrorCode);
    });
    if (m_pAutoUpdate) {
        IView* view = m_viewRegistry.Get(ViewSlot::kLogin);
        m_pAutoUpdate->DoUpdate(view);
    }
    return 0;
}

plat::ThreadHandle CClientCore::StartUpdateThread() {
    plat::DWORD startError = 0;
    plat::ThreadHandle worker = StartWorker(
        L"UpdateThread", [this] { return UpdateThread(); }, &startError);
    if (startError != 0)
        FailUpdateDownload(static_cast<int>(startError));
    return worker;
}

void CClientCore::RunUpdater() {
    // A mover that came with this update is put in place only when it was verified in this run;
    // when it cannot be, the update ends here: the mover in place would leave it half done.
    const SStringW source = m_strAppDir + L"\\autoTemp\\" + kMoverName;
    if (m_pAutoUpdate && m_pAutoUpdate->IsUpdaterVerified() &&
        plat::fs::Exists(source.str(), false)) {
        if (const plat::DWORD e = plat::fs::MoveReplace(source.str(), MoverPath().str())) {
            FailMoverHandOver(e);
            return;
        }
    }
    g_logger->Info(L"准备启动移动程序");

    // A run that logged in (automatic log-in while the download ran) must not end under its
    // session: its windows end through their exit steps, and the entry starts the mover after.
    if (m_bLoginAsked) {
        UpdateExitHandler handler;
        {
            std::lock_guard<std::mutex> guard(m_updateExitLock);
            handler = m_updateExitHandler;
        }
        if (handler) {
            m_bMoverPending = 1;
            if (handler())
                return;
            m_bMoverPending = 0;
        }
    }
    if (LaunchMoverFreeingTheName() == 0) {
        plat::ExitNow(0);
        return;  // only with the test hook of ExitNow
    }
}

void CClientCore::SetSingleInstanceName(std::wstring name) {
    std::lock_guard<std::mutex> guard(m_updateExitLock);
    m_strInstanceName = std::move(name);
}

plat::DWORD CClientCore::LaunchMoverFreeingTheName() {
    std::wstring name;
    {
        std::lock_guard<std::mutex> guard(m_updateExitLock);
        name = m_strInstanceName;
    }
    // The mover starts the client again: the name must be free for it. A mover that did not
    // start leaves this client running, which keeps the name again.
    if (!name.empty())
        plat::ReleaseSingleInstance(name);
    const plat::DWORD error = LaunchMover();
    if (error != 0 && !name.empty())
        plat::ClaimSingleInstance(name);
    return error;
}

void CClientCore::FailMoverHandOver(plat::DWORD error) {
    SStringW text;
    text.Format(L"错误码: %d 请检查文件是否被占用（%s）(%d)", REPORT_UPDATE_FILE, MoverPath(),
                static_cast<int>(error));
    m_viewRegistry.Call(ViewSlot::kLogin, [&text](IView& view) {
        view.OnUpdateProgress(UPDATE_SINK_ERROR, reinterpret_cast<intptr_t>(text.c_str()));
    });
    g_logger->Error(L"%s", text);
    CErrorReporter::GetInstance()->Report(REPORT_UPDATE_FILE, text, L"");
}

plat::DWORD CClientCore::LaunchMover() {
    // The mover's path in the program folder and its one argument (no shell).
    const std::wstring path = MoverPath().str();
    const std::vector<std::wstring> args{kMoverArgument};
    plat::ProcessId pid = 0;
    const plat::DWORD error = plat::StartProcess(path, args, &pid);
    if (error == 0) {
        g_logger->Info(L"自动更新完毕，启动移动程序");
        return 0;
    }

    SStringW text;
    text.Format(L"启动自动更新程序失败，请联系客服或者重新安装(%d)", static_cast<int>(error));
    m_viewRegistry.Call(ViewSlot::kLogin, [&text](IView& view) {
        view.OnUpdateProgress(UPDATE_SINK_LAUNCH_FAILED, reinterpret_cast<intptr_t>(&text));
    });
    g_logger->Error(L"%s", text);
    g_logger->Info(L"启动自动更新程序失败，开启备用方案！");

    // The second way: one more start of the same program. A mover it started is the
    // hand-over done: this process ends as after the first way (the mover waits for that
    // before it moves anything), so no client stays beside the one the mover starts.
    plat::ProcessId fallback = 0;
    if (const plat::DWORD again = plat::StartProcess(path, args, &fallback)) {
        g_logger->Error(L"启动自动更新程序失败(%d)", static_cast<int>(again));
        return error;
    }
    g_logger->Info(L"自动更新完毕，启动移动程序");
    return 0;
}

void CClientCore::SetUpdateExitHandler(UpdateExitHandler handler) {
    std::lock_guard<std::mutex> guard(m_updateExitLock);
    m_updateExitHandler = std::move(handler);
}

bool CClientCore::ExitMainWindowForUpdate() {
    return m_viewRegistry.Call(ViewSlot::kMain, [](IView& view) {
        auto* window = dynamic_cast<IMainWindowOps*>(&view);
        if (!window)
            return 0;
        window->ExitForUpdate();
        return 1;
    }) != 0;
}

plat::DWORD CClientCore::FinishUpdateHandOver() {
    Shutdown();
    // A log-in that ended after the windows had gone leaves its session open: it ends here.
    if (m_bSessionOpen)
        LogoutThread();
    return LaunchMoverFreeingTheName();
}

int CClientCore::DeleteDirectoryWithFile(const SStringW& path, plat::DWORD* error) {
    if (path.IsEmpty() || static_cast<size_t>(path.GetLength()) >= kMaxDeletePath) {
        if (error)
            *error = plat::kErrorInvalidParameter;
        return 0;
    }
    const plat::DWORD result = plat::fs::DeleteTree(path.str());
    if (error)
        *error = result;
    return result == 0 ? 1 : 0;
}
