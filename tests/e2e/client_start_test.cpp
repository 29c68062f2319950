// The program starts with its driver channel on, shows the login dialog, and ends cleanly
// when the dialog is closed.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/support/session.h"

namespace {

TEST(ClientStart, LoginDialogShownAndClosed) {
    e2e::Session s;
    ASSERT_TRUE(s.Ready());
    ASSERT_TRUE(s.StartClient());
    ASSERT_TRUE(s.WaitWindow("XML_LOGIN"));

    const e2e::Control login = s.Find("XML_LOGIN", "btn_login");
    EXPECT_TRUE(login.shown);
    EXPECT_TRUE(login.enabled);
    EXPECT_EQ(login.text, "登录");
    const std::optional<e2e::WindowInfo> dialog = s.ShownWindow("XML_LOGIN");
    ASSERT_TRUE(dialog.has_value());
    EXPECT_NE(dialog->xid, 0u);
    // The control lies inside its window on the screen.
    EXPECT_GE(login.rect.left, dialog->rect.left);
    EXPECT_LE(login.rect.right, dialog->rect.right);
    EXPECT_GT(login.rect.Width(), 0);

    const std::string shot = s.Shot("XML_LOGIN", "login");
    ASSERT_FALSE(shot.empty());
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);

    // A missing control and a missing window are told apart.
    EXPECT_FALSE(s.Find("XML_LOGIN", "no_such_control").exists);
    EXPECT_FALSE(s.Command("find XML_NONE btn_login")["ok"].asBool());

    // The close button ends the program.
    ASSERT_TRUE(s.Click("XML_LOGIN", "btn_close"));
    ASSERT_EQ(s.WaitClientExit(), 0);
    s.ExpectNothingLeft({});
}

}  // namespace
