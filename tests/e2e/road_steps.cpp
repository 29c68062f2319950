/*
 * Shared user-level steps that drive the client through a Session: readying and filling in the
 * login dialog, leaving through the main menu, reading the account menu, and collecting exit codes
 * and window stacking. Most steps chain Session calls with && so that the first failed wait or
 * click ends the step with false. LogInOnDialog instead fails the test through ASSERT.
 */
#include "e2e/road_steps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The dialog counts as ready when the update-detection control exists but is hidden; the later
// steps wait for this before they type.
bool WaitLoginReady(Session& s) {
    return s.WaitWindow(kLoginLayout) &&
           s.WaitControl(kLoginLayout, "update_detection",
                         [](const Control& c) { return c.exists && !c.shown; });
}

bool LogInAsDemo(Session& s) {
    if (!WaitLoginReady(s))
        return false;
    // The account is typed only when the combo box shows some other text, so an account that is
    // already filled in is kept.
    if (s.Find(kLoginLayout, "cbx_account").text != kDemoUser &&
        !s.Type(kLoginLayout, "cbx_account", kDemoUser))
        return false;
    return s.Type(kLoginLayout, "login_password", kDemoPassword) &&
           s.Click(kLoginLayout, "btn_login") && s.WaitWindow(kMainLayout);
}

bool ExitFromMainMenu(Session& s) {
    // ClickUntil repeats the click until the menu window is shown, and only then is the menu item
    // clicked.
    return s.ClickUntil(kMainLayout, "name_menu_btn", [&] {
        return s.ShownWindow(kMenuWindow).has_value();
    }) && s.ClickMenuItem("退出程序");
}

int ClientExitCode(Session& s, int run) {
    // A time-out yields -1000, which is non-zero, so the client's output is reported for it as
    // well.
    const int code = s.WaitClientExit().value_or(-1000);
    if (code != 0) {
        std::ifstream out(s.ScratchFile("brimla-" + std::to_string(run) + ".out"));
        std::ostringstream text;
        text << out.rdbuf();
        ADD_FAILURE() << "exit code " << code << "; the client wrote:\n" << text.str();
    }
    return code;
}

void LogInOnDialog(Session& s, const std::string& user, const std::string& password,
                   bool rememberPassword, bool autoLogIn) {
    ASSERT_TRUE(WaitLoginReady(s));
    ASSERT_TRUE(s.Type(kLoginLayout, "cbx_account", user));
    ASSERT_TRUE(s.Type(kLoginLayout, "login_password", password));
    const std::pair<const char*, bool> options[] = {{"login_ck_pass", rememberPassword},
                                                    {"login_ck_auto", autoLogIn}};
    // Each box is clicked only when its state differs from the wanted one, and is then awaited
    // until it reports that state.
    for (const auto& [name, wanted] : options) {
        if (s.Find(kLoginLayout, name).checked != wanted) {
            ASSERT_TRUE(s.Click(kLoginLayout, name));
        }
        ASSERT_TRUE(s.WaitControl(kLoginLayout, name, [&, wanted = wanted](const Control& c) {
            return c.checked == wanted;
        })) << name;
    }
    ASSERT_TRUE(s.Click(kLoginLayout, "btn_login"));
}

bool OpenAccountMenu(Session& s) {
    return s.Click(kMainLayout, "btn_username") && s.WaitWindow("XML_usename_xiala");
}

std::string ExpiryInAccountMenu(Session& s) {
    if (!OpenAccountMenu(s))
        return std::string();
    // The text is still returned when closing the menu fails; that case only adds a failure.
    const std::string expiry = s.Find("XML_usename_xiala", "huiyuan_time").text;
    // A second click on the user name closes the menu.
    if (!s.Click(kMainLayout, "btn_username") || !s.WaitWindowHidden("XML_usename_xiala"))
        ADD_FAILURE() << "the account menu stays open";
    return expiry;
}

std::vector<unsigned long> StackingTopFirst(Session& s) {
    std::vector<unsigned long> ids;
    const std::string out = s.ScratchFile("xwininfo.out");
    std::filesystem::remove(out);  // the output is appended to
    ChildProcess tool;
    ChildProcess::Options options;
    options.argv = {"/usr/bin/xwininfo", "-root", "-children"};
    options.env = s.ClientEnvironment();
    options.outputFile = out;
    if (!tool.Start(options) || tool.Wait(kProcessMs) != 0)
        return ids;
    // Child lines read "     0x20000a "title": (...)  WxH+X+Y  +X+Y", topmost first.
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // Only lines whose first word begins with 0x are windows. strtoul in base 16 accepts the
        // prefix, so 0x20000a becomes 2097162.
        if (first.rfind("0x", 0) == 0)
            ids.push_back(std::strtoul(first.c_str(), nullptr, 16));
    }
    return ids;
}

}  // namespace e2e
