// The program's Run value is mirrored as a desktop autostart entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
using plat::HKEY;

// The registry simulation mirrors a value of this Run key under the current user to a desktop
// entry; the tests use the one value name whose entry they read, and other values stay in the
// registry only.
constexpr wchar_t kAutostartRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class SimAutostart : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        // XDG_CONFIG_HOME is saved before it is pointed into the test folder, so TearDown can put
        // back the old value or unset it; the entry is then written under
        // File("config")/autostart.
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        m_hadConfig = saved != nullptr;
        if (saved)
            m_savedConfig = saved;
        setenv("XDG_CONFIG_HOME", File("config").c_str(), 1);
        // The Run key is created or opened with full access; m_key stays open for the test and is
        // closed in TearDown before the environment is restored.
        ASSERT_EQ(0u, plat::Registry().CreateKey(plat::kHkeyCurrentUser, kAutostartRunKey, 0,
                                                 plat::kKeyAllAccess, &m_key, nullptr));
    }

    void TearDown() override {
        plat::Registry().CloseKey(m_key);
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        SimTest::TearDown();
    }

    std::string EntryPath() const { return File("config/autostart/brimla.desktop"); }

    std::string Entry() const {
        std::ifstream in(EntryPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    DWORD Set(const std::string& program) {
        return plat::RegSetString(m_key, L"brimla", plat::Utf8ToWide(program));
    }

    DWORD Read(std::wstring* value) { return plat::RegQueryString(m_key, L"brimla", value); }

    HKEY m_key = 0;

private:
    bool m_hadConfig = false;
    std::string m_savedConfig;
};

TEST_F(SimAutostart, SetWritesTheEntryChangeRewritesItDeleteRemovesIt) {
    ASSERT_EQ(0u, Set("/opt/brimla/brimla"));
    EXPECT_EQ(
        "[Desktop Entry]\nType=Application\nName=棱枫代理\nExec=\"/opt/brimla/brimla\"\n"
        "Terminal=false\n",
        Entry());
    std::wstring value;
    ASSERT_EQ(0u, Read(&value));
    EXPECT_EQ(L"/opt/brimla/brimla", value);

    ASSERT_EQ(0u, Set("/usr/local/bin/brimla"));
    EXPECT_NE(std::string::npos, Entry().find("Exec=\"/usr/local/bin/brimla\"\n"));

    // Other values of the key are left to the registry alone.
    ASSERT_EQ(0u, plat::RegSetString(m_key, L"other", L"/bin/other"));
    ASSERT_EQ(0u, plat::Registry().DeleteValue(m_key, L"other"));
    EXPECT_TRUE(std::filesystem::exists(EntryPath()));

    // The upper-case name still matches, and deleting the value removes both the value and its
    // entry file.
    ASSERT_EQ(0u, plat::Registry().DeleteValue(m_key, L"BRIMLA"));  // names ignore case
    EXPECT_FALSE(std::filesystem::exists(EntryPath()));
    EXPECT_EQ(plat::kErrorFileNotFound, Read(&value));

    // An entry removed by the user does not stop the value from going.
    ASSERT_EQ(0u, Set("/opt/brimla/brimla"));
    std::filesystem::remove(EntryPath());
    // A delete still returns 0 when the entry file is already gone.
    EXPECT_EQ(0u, plat::Registry().DeleteValue(m_key, L"brimla"));
}

// Exec wraps the path in double quotes; a double quote, dollar, backtick or backslash first gets a
// backslash, and every backslash is then doubled by the entry's string escaping, so a quote ends
// up as \\" and a backslash as four. A percent sign is doubled, other shell signs stay as they are
// inside the quotes, and a tab is written as \t.
TEST_F(SimAutostart, ExecQuotesThePathAsOneArgument) {
    struct Case {
        const char* program;
        const char* exec;
    };
    const Case cases[] = {
        {"/home/u/My Apps/brimla", R"("/home/u/My Apps/brimla")"},
        {"/home/u/棱枫/brimla", R"("/home/u/棱枫/brimla")"},
        {"/a/\"q\"/b", R"("/a/\\"q\\"/b")"},
        {"/a/$HOME/`id`/b", R"("/a/\\$HOME/\\`id\\`/b")"},
        {"/a\\b/c", R"("/a\\\\b/c")"},
        {"/a/100%/%f", R"("/a/100%%/%%f")"},
        {"/a/;&|<>*?#'()/b", R"("/a/;&|<>*?#'()/b")"},
        {"/a/tab\there", R"("/a/tab\there")"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0u, Set(c.program)) << c.program;
        EXPECT_NE(std::string::npos, Entry().find(std::string("\nExec=") + c.exec + "\n"))
            << c.program << "\n"
            << Entry();
    }
    // Control characters a desktop entry cannot carry: refused, the entry as before.
    EXPECT_EQ(plat::kErrorInvalidParameter, Set("/a/\x01/b"));
    std::wstring value;
    ASSERT_EQ(0u, Read(&value));
    EXPECT_EQ(L"/a/tab\there", value);
}

// Because a file sits where the autostart folder belongs, the entry cannot be written; the error
// is returned and the value is not stored, so reading it gives kErrorFileNotFound.
TEST_F(SimAutostart, AFailedWriteIsReportedAndTheValueNotKept) {
    // A file where the autostart folder should be.
    std::filesystem::create_directories(File("config"));
    std::ofstream(File("config/autostart")) << "x";
    EXPECT_NE(0u, Set("/opt/brimla/brimla"));
    std::wstring value;
    EXPECT_EQ(plat::kErrorFileNotFound, Read(&value));
}

TEST_F(SimAutostart, AnUnwritableFolderIsAccessDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ASSERT_EQ(0u, Set("/opt/brimla/brimla"));
    // With write removed from the folder, the entry can be neither replaced nor deleted, so both
    // Set and DeleteValue return kErrorAccessDenied and the stored value stays in step with the
    // entry.
    ASSERT_EQ(0, chmod(File("config/autostart").c_str(), 0555));
    EXPECT_EQ(plat::kErrorAccessDenied, Set("/opt/other/brimla"));
    std::wstring value;
    ASSERT_EQ(0u, Read(&value));
    EXPECT_EQ(L"/opt/brimla/brimla", value);  // the old value, as the entry still says
    EXPECT_EQ(plat::kErrorAccessDenied, plat::Registry().DeleteValue(m_key, L"brimla"));
    EXPECT_EQ(0u, Read(&value));
    // Write permission is given back so the temporary folder can be removed afterwards.
    chmod(File("config/autostart").c_str(), 0755);
}

// Whether the desktop's user can start the program elevated, read from the simulation's tokens:
// the token a log-on task at that user's highest rights runs with must hold Administrators,
// which for a limited token is its linked one.
class SimDesktopUser : public simtest::SimTest {};

// Each token gives a kind, its groups, the linked token's groups and an error for reading the
// linked token; "full" and "default" are judged by their own groups, "limited" by its linked
// groups, a linked-token error is returned with the answer false, and the empty token is the
// simulation's default split administrator.
TEST_F(SimDesktopUser, OnlyATokenWhoseHighestRightsHoldAdministratorsCanElevate) {
    using plat::sim::kSidAdministrators;
    using plat::sim::kSidBackupOperators;
    using plat::sim::kSidUsers;
    const struct {
        const char* name;
        plat::sim::DesktopToken token;
        DWORD error;
        bool yes;
    } cases[] = {
        {"an administrator's elevated token",
         {"full", {kSidAdministrators, kSidUsers}, {kSidUsers}},
         0,
         true},
        {"an administrator's split token",
         {"limited", {kSidUsers}, {kSidAdministrators, kSidUsers}},
         0,
         true},
        {"UAC off, or the built-in Administrator",
         {"default", {kSidAdministrators, kSidUsers}},
         0,
         true},
        {"a Backup Operator's split token",
         {"limited", {kSidUsers}, {kSidBackupOperators, kSidUsers}},
         0,
         false},
        {"a Backup Operator's elevated token",
         {"full", {kSidBackupOperators, kSidUsers}, {kSidUsers}},
         0,
         false},
        {"a standard user", {"default", {kSidUsers}}, 0, false},
        {"a split token whose linked token cannot be read",
         {"limited", {kSidUsers}, {kSidAdministrators}, plat::kErrorNoSuchLogonSession},
         plat::kErrorNoSuchLogonSession,
         false},
        {"a split token whose linked token is refused",
         {"limited", {kSidUsers}, {kSidAdministrators}, plat::kErrorAccessDenied},
         plat::kErrorAccessDenied,
         false},
        {"the default: an administrator's split token", {}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::sim::SetDesktopUser(c.token);
        // The answer starts out as the opposite of the expected one, so the check shows the call
        // wrote it, including false in the error cases.
        bool yes = !c.yes;
        EXPECT_EQ(c.error, plat::autostart::DesktopUserCanElevate(&yes));
        EXPECT_EQ(c.yes, yes);
    }
}

}  // namespace
