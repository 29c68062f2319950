// The program's entry: start-up, the login dialog and the main window, teardown.
//
// The windows come from the login and main-window code through AppWindows, which the
// program's main fills; an empty road is skipped (no login dialog: the program ends after
// the set-up with 0, as when the dialog is closed without a log-in).
//
// The same program is its own crash reporter: the crash guard of a crashed run starts it as
// {"brimla", "crash", dump path}; it sends that crash's report at once and shows the crash
// message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"
#include "ui/shell/app/kit_setup.h"

struct AppWindows {
    // Builds the login dialog and runs it modally with no owner; returns how it ended
    // (1: logged in). The dialog object stays until DestroyLoginDialog.
    std::function<INT_PTR(CKitSetup& kit)> runLoginDialog;
    // Teardown's first step: the login dialog object goes.
    std::function<void()> destroyLoginDialog;
    // Builds the main window, initialises, centres and shows it and runs the kit's loop with
    // it; returns the loop's value (the exit code) after the main window object is gone.
    std::function<int(SOUI::SApplication& app)> runMainWindow;
    // Ends whichever of the program's windows runs, through its exit steps, for the hand-over
    // to the update mover (run on the UI thread); the mover starts once the run is over.
    std::function<void()> endRunForUpdate;
    // The QR-code control's factory, registered with the program's classes.
    const SOUI::IObjectFactory* qrCtrlFactory = nullptr;
};

// The main window's road as the entry runs it, for runMainWindow: the window (built by the
// caller from "LAYOUT:XML_MAINWND") is created with the active window as parent at 0, 0 with
// its layout's size, initialised (WM_INITDIALOG), centred, shown, and the kit's loop runs
// until it is destroyed; returns the loop's value.
int RunMainWindowLoop(SOUI::SHostWnd& mainWnd, SOUI::SApplication& app);

struct AppEntryOptions {
    KitSetupOptions::Display display = KitSetupOptions::Display::kScreen;
};

// The single-instance mutex's name.
constexpr wchar_t kSingleInstanceName[] = L"BBE646FA-635C-469E-B42C-958DC49CBAA9";

// The argument that makes the program its crash reporter (followed by the dump's path).
constexpr wchar_t kCrashReporterArg[] = L"crash";
// What the user is told of a crash.
constexpr wchar_t kCrashMessage[] =
    L"棱枫代理遇到一些不能解决的问题，请重启或联系客服,谢谢 (错误码:20)";
constexpr wchar_t kCrashCaption[] = L"信息提示";

// The whole run. args is the process's argument vector: only the crash reporter's form is
// read from it; the command line the program acts on is the platform's (GetCommandLineW).
int RunApp(const std::vector<std::wstring>& args, const AppWindows& windows,
           const AppEntryOptions& options = AppEntryOptions());

// The crash reporter's run for the dump at dumpPath: the report goes out at once, then the
// crash message is shown; returns 0.
int RunCrashReporter(const std::wstring& dumpPath);
