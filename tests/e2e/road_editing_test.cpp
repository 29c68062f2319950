// Editing on the login dialog as a person does it: a slip in the user name mended with the
// arrow keys, the password pasted with Ctrl+V from what another program put on the X
// clipboard, the password selected with the keyboard, then the log-in and the exit from the
// main menu; on the usual screen and on an 800x600 one, where the main menu's button must not
// lie under the information window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/road_steps.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

void EditLogInAndExit(const std::string& screen) {
    SessionOptions sessionOptions;
    sessionOptions.screen = screen;
    // No notice: its pop-up slides up in the screen's corner, over the main window's bottom bar
    // on a small screen, at a moment of its own.
    sessionOptions.data.notices.clear();
    Session s(sessionOptions);
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(WaitLoginReady(s));

    // "dmo": two steps left, the missing letter, and the name reads right.
    ASSERT_TRUE(s.Type(kLoginLayout, "cbx_account", "dmo"));
    ASSERT_TRUE(s.PressKeys("Left"));
    ASSERT_TRUE(s.PressKeys("Left"));
    ASSERT_TRUE(s.PressKeys("e"));
    ASSERT_TRUE(s.WaitText(kLoginLayout, "cbx_account", kDemoUser));

    // Another program holds the password on the clipboard (until the test ends).
    const std::string secretFile = s.ScratchFile("clip.txt");
    std::ofstream(secretFile, std::ios::binary) << kDemoPassword;
    ChildProcess owner;
    ChildProcess::Options options;
    options.argv = {"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", secretFile};
    options.env = s.ClientEnvironment();
    ASSERT_TRUE(owner.Start(options));
    const std::string check = s.ScratchFile("clip-check.txt");
    ASSERT_TRUE(Session::WaitUntil([&] {
        std::filesystem::remove(check);  // the output is appended to
        ChildProcess reader;
        ChildProcess::Options read;
        read.argv = {"/usr/bin/xclip", "-selection", "clipboard", "-o"};
        read.env = s.ClientEnvironment();
        read.outputFile = check;
        return reader.Start(read) && reader.Wait(kProcessMs) == 0 &&
               testsupport::FileContents(check) == kDemoPassword;
    }));
    std::filesystem::remove(check);
    std::filesystem::remove(secretFile);

    ASSERT_TRUE(s.Click(kLoginLayout, "login_password"));
    ASSERT_TRUE(s.PressKeys("ctrl+v"));
    ASSERT_TRUE(s.WaitText(kLoginLayout, "login_password", std::string(8, '*')));
    // Selected with the keyboard, as the screenshot shows it; End leaves it whole.
    ASSERT_TRUE(s.PressKeys("shift+Home"));
    EXPECT_FALSE(s.Shot(kLoginLayout, "login-pasted-password-selected").empty());
    ASSERT_TRUE(s.PressKeys("End"));

    ASSERT_TRUE(s.Click(kLoginLayout, "btn_login"));
    ASSERT_TRUE(s.WaitWindow(kMainLayout));
    owner.Stop();
    ASSERT_TRUE(ExitFromMainMenu(s));
    EXPECT_EQ(ClientExitCode(s, 1), 0);
    s.ExpectNothingLeft({kDemoPassword});
}

TEST(RoadEditing, AMendedNameAndAPastedPasswordLogIn) {
    if (!std::filesystem::exists("/usr/bin/xclip"))
        GTEST_SKIP() << "no xclip";
    EditLogInAndExit("");
}

TEST(RoadEditing, AMendedNameAndAPastedPasswordLogInOnASmallScreen) {
    if (!std::filesystem::exists("/usr/bin/xclip"))
        GTEST_SKIP() << "no xclip";
    EditLogInAndExit("800x600");
}

}  // namespace
}  // namespace e2e
