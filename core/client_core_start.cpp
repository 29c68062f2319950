// The start of a run: the log and its folder, the command line, and the start sequence the
// login dialog runs when it initialises.
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "common/crash_guard.h"
#include "common/ini_file.h"
#include "common/ini_names.h"
#include "common/masked_logger.h"
#include "core/client_core.h"
#include "core/log_cleanup.h"
#include "core/update_check_codes.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "service/error_reporter.h"
#include "service/socket_http_client.h"
#include "tunnel/prohibit_ipsec.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kRestartCommandLine[] = L"change";
constexpr wchar_t kMoveOkMarker[] = L"moveok~";
constexpr wchar_t kMoveFailMarker[] = L"movefail~ ";
constexpr plat::DWORD kRestartPauseMs = 500;
constexpr int kMoveFailReportCode = 128;
constexpr wchar_t kAutoOff[] = L"no";
constexpr wchar_t kInstallDoneText[] = L"自动更新完成";
constexpr wchar_t kInstallFailedText[] =
    L"自动更新安装失败，建议重启电脑或者重新安装或到官网获取最新版本";
constexpr int kInstallDone = 2;
constexpr int kInstallFailed = 1;
// Start work held for the first window goes on by itself after this long.
constexpr std::chrono::milliseconds kStartWorkHold{2000};

}  // namespace

// --- Log --------------------------------------------------------------------------------------

SStringW CClientCore::LogFolder() const {
    // Resolved against the program folder: the current folder at start can be anything.
    return m_strAppDir + L"\\log\\";
}

int CClientCore::InitLogger() {
    const int debug = CIniFile(kUserIniFileName).GetInt(kIniSectionInfor, kIniKeyDebugLog, 0);
    if (debug == 1)
        g_logger->Open((LogFolder() + L"debug_log.log").c_str(), 1, 1);
    else
        g_logger->Open((LogFolder() + L"log.log").c_str(), 3, 1);
    // A single-instance name another account made first is passed over: the log says so, also
    // for the names found before it opened.
    plat::SetForeignNameSink([](const std::wstring& name, const std::wstring& owner) {
        g_logger->Warn(L"名称 %s 已被其他账户抢先占用（所有者 %s），不是本程序的，不予理会", name,
                       owner.empty() ? std::wstring(L"未知") : owner);
    });
    CleanLogs();
    return 1;
}

void CClientCore::CleanLogs() {
    CleanLogFolder(LogFolder().str(), std::time(nullptr));
}

// --- Command line -----------------------------------------------------------------------------

void CClientCore::ParseCommandLine(SStringW commandLine) {
    const std::wstring& text = commandLine.str();
    if (text == kRestartCommandLine) {
        m_bRestarted = 1;
        plat::Sleep(kRestartPauseMs);  // the old process is ending
    } else {
        m_bRestarted = 0;
    }
    if (text.find(kMoveOkMarker) != std::wstring::npos) {
        m_nUpdateMoveResult = 2;
    } else if (text.find(kMoveFailMarker) != std::wstring::npos) {
        m_nUpdateMoveResult = 1;
        g_logger->Error(L"自动更新安装失败%s", commandLine);
        CErrorReporter::GetInstance()->Report(kMoveFailReportCode, commandLine, L"");
    }
}

// --- Start sequence ---------------------------------------------------------------------------

void CClientCore::Start() {
    CErrorReporter::GetInstance()->SetMachineId(m_strMachineId);
    RegisterSocketHttpTransport();
    // Crashes of earlier runs, now that the log is open and reports can go.
    StartHeldWorker(L"ReportPendingCrashes", [] {
        ReportPendingCrashes();
        return plat::DWORD{0};
    });

    // An update that a cut left half moved is finished or rolled back before anything is
    // deleted. While its journal stays, the update folder stays and nothing is downloaded: the
    // mover would refuse the update, and every start would fetch it again.
    const UpdateRecovery recovery = RecoverInterruptedUpdate();
    if (recovery == UpdateRecovery::kRestarted)
        return;  // the program runs again over the files put back; this process ends
    const bool tempDirFree = recovery == UpdateRecovery::kClear;
    // A journal that cannot be carried out is told once, in place of the update's states.
    const bool told = recovery == UpdateRecovery::kCannotUndo && TellUpdateCannotBeUndone();
    const auto tellNoCheck = [this, told] {
        if (told)
            return;
        m_viewRegistry.Call(ViewSlot::kLogin, [](IView& view) {
            return view.OnUpdateCheckState(UPDATE_CHECK_NONE, 0);
        });
    };

    const SStringW autoText =
        CIniFile(kUserIniFileName).GetString(kIniSectionInfor, kIniKeyAuto, L"");
    if (m_bRestarted == 1 || autoText == kAutoOff) {
        tellNoCheck();
    } else {
        const SStringW tempDir = m_strAppDir + L"\\autoTemp";
        if (m_nUpdateMoveResult == 0 && !tempDirFree) {
            tellNoCheck();
        } else if (m_nUpdateMoveResult == 0) {
            plat::DWORD error = 0;
            if (plat::fs::Exists(tempDir.str(), true) && !DeleteDirectoryWithFile(tempDir, &error))
                g_logger->Error(L"DeleteDirectoryWithFile error %d", static_cast<int>(error));
            m_bUpdateCheckStarted = 1;
            CheckUpdate();
        } else {
            const bool done = m_nUpdateMoveResult == kInstallDone;
            const SStringW text = done ? kInstallDoneText : kInstallFailedText;
            if (!told) {
                m_viewRegistry.Call(ViewSlot::kLogin, [&](IView& view) {
                    view.OnUpdateInstallResult(done ? kInstallDone : kInstallFailed,
                                               reinterpret_cast<intptr_t>(text.c_str()));
                });
            }
            // The mover left by this update was not verified in this run, so it is not put in
            // place; the folder removal below takes it away.
            plat::DWORD error = 0;
            if (tempDirFree && !DeleteDirectoryWithFile(tempDir, &error) &&
                error != plat::kErrorFileNotFound)
                g_logger->Error(L"DeleteDirectoryWithFile error %d", static_cast<int>(error));
        }

        const std::vector<AccountInfo> accounts = m_account.GetAccounts();
        if (!accounts.empty()) {
            AccountInfo first = accounts.front();
            m_viewRegistry.Call(ViewSlot::kLogin, [&first](IView& view) {
                view.OnAccountsLoaded(reinterpret_cast<intptr_t>(&first), 0);
            });
            if (m_bUpdateCheckStarted == 0 && first.autoLogin == 1)
                Login(first);
        }
    }

    // The IPsec switch is set on the service repair's worker, before the repair: the start does
    // no registry work before the first frame.
    StartHeldWorker(L"ServiceRepairThread", [this] {
        SwitchProhibitIpSec();
        return ServiceRepairThread();
    });
}

void CClientCore::HoldStartWork() {
    m_startWork.Hold();
}

void CClientCore::ReleaseStartWork() {
    m_startWork.Release();
}

void CClientCore::AwaitStartWork() const {
    m_startWork.Await(kStartWorkHold);
}
