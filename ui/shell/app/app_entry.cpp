#include "ui/shell/app/app_entry.h"

#include <memory>

#include "common/app_info.h"
#include "common/crash_guard.h"
#include "common/log_buffer.h"
#include "common/masked_logger.h"
#include "core/client_core.h"
#include "core/client_facade.h"
#include "kit/snotify_center.h"
#include "kit/win_api.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "service/error_reporter.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kRestartCommandLine[] = L"change";
constexpr wchar_t kProgramName[] = L"brimla";
// How long a restarted client waits for the old one to end (real time).
constexpr plat::DWORD kRestartClaimMs = 30000;

// The running client's window to the front, not left topmost; false when no handle is kept.
bool BringRunningClientForward() {
    const HWND hwnd = CClientFacade::GetInstance()->ReadMainWindowHandle();
    if (!hwnd)
        return false;
    constexpr UINT kFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
    return true;
}

}  // namespace

int RunMainWindowLoop(SOUI::SHostWnd& mainWnd, SOUI::SApplication& app) {
    const HWND hwnd = mainWnd.Create(GetActiveWindow(), 0, 0, 0, 0);
    if (!hwnd)
        return 0;
    mainWnd.SendMessage(WM_INITDIALOG, 0, 0);
    mainWnd.CenterWindow();
    mainWnd.ShowWindow(SW_SHOWNORMAL);
    return app.Run(hwnd);
}

int RunCrashReporter(const std::wstring& dumpPath) {
    // The report carries the machine identity and goes to the service the settings name, as
    // every report; the log line lands in the program's log.
    CClientCore core;
    core.InitLogger();
    CErrorReporter::GetInstance()->SetMachineId(core.GetMachineId());
    ReportCrashNow(dumpPath);
    MessageBoxW(0, kCrashMessage, kCrashCaption, MB_OK);
    return 0;
}

int RunApp(const std::vector<std::wstring>& args, const AppWindows& windows,
           const AppEntryOptions& options) {
    if (args.size() == 3 && args[1] == kCrashReporterArg)
        return RunCrashReporter(args[2]);

    // No thread before the kit is set up: the display's set-up reads its input-method tables
    // through getc, which the C library locks once the process has a second thread.
    auto guard = std::make_unique<CCrashGuard>(/*watchLater=*/true);
    SetCrashReporter({kProgramName, kCrashReporterArg});

    auto core = std::make_unique<CClientCore>();
    CClientFacade* facade = CClientFacade::GetInstance();
    facade->SetCore(core.get());

    const SStringW commandLine(plat::CommandLine());

    // One client at a time; a restart ("change") starts while the old one ends, and owns the
    // name as soon as the old one lets it go (the old one waits for its claim before it ends).
    // A refused start touches neither the saved accounts nor the keyring.
    const bool restart = commandLine == kRestartCommandLine;
    const plat::DWORD instance =
        restart ? plat::ClaimSingleInstance(kSingleInstanceName, kRestartClaimMs)
                : plat::SingleInstance(kSingleInstanceName);
    if (instance == plat::kErrorAlreadyExists) {
        if (!BringRunningClientForward())
            MessageBoxW(0, L"程序已经运行!", L"提示", MB_OK);
        facade->SetCore(nullptr);
        return 0;
    }
    core->SetSingleInstanceName(kSingleInstanceName);

    facade->InitLogger();
    g_logger->Info(L"----------------------------------------------程序开启");
    OleInitialize(nullptr);

    KitSetupOptions kitOptions;
    kitOptions.display = options.display;
    kitOptions.qrCtrlFactory = windows.qrCtrlFactory;
    auto kit = std::make_unique<CKitSetup>(kitOptions);
    guard->StartWatch();
    // Only now: reading the saved passwords may start the keyring's threads.
    core->LoadSavedAccounts();

    CAppInfo::GetInstance();
    CLogBuffer::GetInstance();
    facade->ParseCommandLine(commandLine);
    auto notifyCenter = std::make_unique<SOUI::SNotifyCenter>();
    g_logger->Info(L"资源初始化完成");

    // A finished update with a log-in in this run ends the windows through their exit steps.
    SOUI::SApplication& app = kit->App();
    core->SetUpdateExitHandler([&windows, &app] {
        if (!windows.endRunForUpdate)
            return false;
        return app.InvokeOnUiThread([&windows] {
            windows.endRunForUpdate();
            return LRESULT{1};
        }) != 0;
    });

    int exitCode = 0;
    const INT_PTR loginResult = windows.runLoginDialog ? windows.runLoginDialog(*kit) : 0;
    if (loginResult == 1 && windows.runMainWindow && !core->IsMoverPending())
        exitCode = windows.runMainWindow(kit->App());

    // Teardown. The controller's workers end first: none of them may outlive what it uses.
    // The wait is bounded: a worker still running after it (named in the log) may touch
    // anything of this run, so then nothing is freed and the process ends right here, its
    // tunnel and routes cleaned up by the shutdown.
    const bool workersEnded = core->Shutdown();
    if (workersEnded && windows.destroyLoginDialog)
        windows.destroyLoginDialog();
    // The update mover starts only now, with nothing of this run left behind: no worker, no
    // tunnel, no route, no session, and the single-instance name given up for the client the
    // mover starts again. Once it runs this process ends at once, as every hand-over does, so
    // nothing of it runs beside the client the mover starts.
    if (core->IsMoverPending()) {
        if (core->FinishUpdateHandOver() == 0)
            plat::ExitNow(0);
        exitCode = 0;
    }
    if (!workersEnded) {
        plat::ExitNow(exitCode);
        // Only with the test hook of ExitNow: what a worker may still touch stays.
        (void)notifyCenter.release();
        (void)kit.release();
        (void)guard.release();
        facade->SetCore(nullptr);
        (void)core.release();
        return exitCode;
    }
    notifyCenter.reset();
    kit->UnregisterGifPlayer();
    SetCrashReporter({});
    guard.reset();
    facade->SetCore(nullptr);
    core.reset();
    CLogBuffer::DestroyInstance();
    CAppInfo::DestroyInstance();
    kit.reset();
    OleUninitialize();
    return exitCode;
}
