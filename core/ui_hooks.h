// What the controller needs of the window layer it cannot include: the message box, opening
// a web address and showing one that could not be opened, and a wait that keeps the UI thread
// serving calls sent from workers. The window layer installs its handlers at start; tests
// install recording ones.
#pragma once

#include <functional>

#include "kit/sstring.h"
#include "platform/thread.h"
#include "platform/types.h"

// Message box: shows the text with the caption and returns the button pressed (1 = OK).
// Without a handler the text is logged and 1 returned.
using CoreMessageBoxHandler =
    std::function<int(const SOUI::SStringW& text, const SOUI::SStringW& caption, unsigned type)>;
void SetCoreMessageBoxHandler(CoreMessageBoxHandler handler);  // empty: back to the log
int ShowCoreMessageBox(const SOUI::SStringW& text, const SOUI::SStringW& caption,
                       unsigned type = 0);

// Opens a web address that OpenUrl has checked: 0 once the browser has it (or once a hand-over
// in the background started, which tells a page not taken to ShowUnopenedUrl itself), else the
// error of the hand-over. Without a handler the address is logged and 0 returned.
using CoreUrlHandler = std::function<plat::DWORD(const SOUI::SStringW& url)>;
void SetCoreUrlHandler(CoreUrlHandler handler);
plat::DWORD OpenCheckedUrl(const SOUI::SStringW& url);

// Shows a web address the browser could not be opened with, for the user to copy; returns
// when the user closed it. Without a handler the address is logged.
using CoreUrlBoxHandler = std::function<void(const SOUI::SStringW& url)>;
void SetCoreUrlBoxHandler(CoreUrlBoxHandler handler);
void ShowUrlToCopy(const SOUI::SStringW& url);

// Waits for a handle (kWaitObject0 or kWaitTimeout, as WaitForSingleObject). The window layer
// installs a wait that keeps serving sent calls while it waits on the UI thread, so the
// controller's waits for workers never hang on a worker that waits for the UI thread. Without
// a handler it is a plain wait.
using CoreWaitHandler = std::function<plat::DWORD(const plat::WaitHandle& handle, plat::DWORD ms)>;
void SetCoreWaitHandler(CoreWaitHandler handler);
plat::DWORD CoreWait(const plat::WaitHandle& handle, plat::DWORD ms);
