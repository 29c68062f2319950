#include "e2e/road_steps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace e2e {

bool WaitLoginReady(Session& s) {
    return s.WaitWindow(kLoginLayout) &&
           s.WaitControl(kLoginLayout, "update_detection",
                         [](const Control& c) { return c.exists && !c.shown; });
}

bool LogInAsDemo(Session& s) {
    if (!WaitLoginReady(s))
        return false;
    if (s.Find(kLoginLayout, "cbx_account").text != kDemoUser &&
        !s.Type(kLoginLayout, "cbx_account", kDemoUser))
        return false;
    return s.Type(kLoginLayout, "login_password", kDemoPassword) &&
           s.Click(kLoginLayout, "btn_login") && s.WaitWindow(kMainLayout);
}

bool ExitFromMainMenu(Session& s) {
    if (!s.Click(kMainLayout, "name_menu_btn"))
        return false;
    // The kit's pop-up menu: the shown window without a layout; rows of 24 px under a 1 px
    // border, the last item under three rows and a 7 px separator.
    std::optional<WindowInfo> menu;
    Session::WaitUntil([&] {
        for (const WindowInfo& w : s.Windows())
            if (w.shown && w.layout.empty())
                menu = w;
        return menu.has_value();
    });
    return menu && s.ClickAt(menu->rect.CenterX(), menu->rect.top + 1 + 3 * 24 + 7 + 12);
}

int ClientExitCode(Session& s, int run) {
    const int code = s.WaitClientExit().value_or(-1000);
    if (code != 0) {
        std::ifstream out(s.ScratchFile("brimla-" + std::to_string(run) + ".out"));
        std::ostringstream text;
        text << out.rdbuf();
        ADD_FAILURE() << "exit code " << code << "; the client wrote:\n" << text.str();
    }
    return code;
}

}  // namespace e2e
