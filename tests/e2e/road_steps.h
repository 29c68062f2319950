// Steps several roads take the same way, as a user takes them.
#pragma once

#include <string>

#include "e2e/support/session.h"

namespace e2e {

inline constexpr char kLoginLayout[] = "XML_LOGIN";
inline constexpr char kMainLayout[] = "XML_MAINWND";
inline constexpr char kDemoUser[] = "demo";
inline constexpr char kDemoPassword[] = "demo1234";

// The login dialog shown and its start-up update check over.
bool WaitLoginReady(Session& s);

// The demo account typed into the ready login dialog (the account only when the dialog does
// not show it already) and the log-in button clicked; true once the main window is shown.
bool LogInAsDemo(Session& s);

// The main window's menu opened and its last item, "退出程序", clicked.
bool ExitFromMainMenu(Session& s);

// The client's exit code once it ended (-1000 on time-out); on anything but 0 the output of
// the session's client start `run` (1 = the first) is added to the failure.
int ClientExitCode(Session& s, int run);

}  // namespace e2e
