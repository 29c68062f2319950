// Steps several roads take the same way, as a user takes them.
#pragma once

#include <string>
#include <vector>

#include "e2e/support/session.h"

namespace e2e {

// The layouts of the windows the roads pass.
namespace layouts {
inline constexpr char kLogin[] = "XML_LOGIN";
inline constexpr char kMain[] = "XML_MAINWND";
inline constexpr char kInfor[] = "XML_INFOR";
inline constexpr char kOffline[] = "xml_offline";
inline constexpr char kOffline200[] = "xml_offline200";
inline constexpr char kExitPrompt[] = "tipwnd";
inline constexpr char kAccountMenu[] = "XML_usename_xiala";
inline constexpr char kMember[] = "XML_MEMBER";
inline constexpr char kNotice[] = "XML_NOTICE";
inline constexpr char kBackBox[] = "XML_BACKBOX";
}  // namespace layouts

inline constexpr const char* kLoginLayout = layouts::kLogin;
inline constexpr const char* kMainLayout = layouts::kMain;
inline constexpr char kDemoUser[] = "demo";
inline constexpr char kDemoPassword[] = "demo1234";

// A file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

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
