// The program's entry: start-up, the login dialog and the main window, teardown.
//
// The windows come from the login and main-window code through AppWindows, which the
// program's main fills; an empty road is skipped (no login dialog: the program ends after
// the set-up with 0, as when the dialog is closed without a log-in).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/sapplication.h"
#include "ui/shell/app/kit_setup.h"

struct AppWindows {
    // Builds the login dialog and runs it modally with no owner; returns how it ended
    // (1: logged in). The dialog object stays until DestroyLoginDialog.
    std::function<INT_PTR()> runLoginDialog;
    // Teardown's first step: the login dialog object goes.
    std::function<void()> destroyLoginDialog;
    // Builds the main window, initialises, centres and shows it and runs the kit's loop with
    // it; returns the loop's value (the exit code) after the main window object is gone.
    std::function<int(SOUI::SApplication& app)> runMainWindow;
    // The QR-code control's factory, registered with the program's classes.
    const SOUI::IObjectFactory* qrCtrlFactory = nullptr;
};

struct AppEntryOptions {
    KitSetupOptions::Display display = KitSetupOptions::Display::kScreen;
};

// The single-instance mutex's name.
constexpr wchar_t kSingleInstanceName[] = L"BBE646FA-635C-469E-B42C-958DC49CBAA9";

// The whole run. The command line the program acts on is the platform's (GetCommandLineW).
int RunApp(const AppWindows& windows, const AppEntryOptions& options = AppEntryOptions());
