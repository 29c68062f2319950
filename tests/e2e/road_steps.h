// Steps several roads take the same way, as a user takes them.
#pragma once

#include <string>
#include <vector>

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

// Types the account and the password into the ready login dialog, sets the two options as
// asked and clicks "登录". Fails the test when a step cannot be done.
void LogInOnDialog(Session& s, const std::string& user, const std::string& password,
                   bool rememberPassword = false, bool autoLogIn = false);

// Opens the account menu with a click on the user name in the main window.
bool OpenAccountMenu(Session& s);

// Opens the account menu and returns its expiry line ("有效期：..."), then closes the menu
// again. "" when the menu did not open.
std::string ExpiryInAccountMenu(Session& s);

// The X ids of the session's top-level windows, topmost first.
std::vector<unsigned long> StackingTopFirst(Session& s);

}  // namespace e2e
