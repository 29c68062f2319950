// Start at log-on: the Run value of the simulated registry (mirrored as the desktop's autostart
// entry) here, the user's log-on task of the Task Scheduler there.
#include <string>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "tests/platform/conformance/conformance.h"

namespace {

class AutostartConformance : public conformance::Conformance {
protected:
    void SetUp() override {
        Conformance::SetUp();
        // None left by an earlier run of the prefix. (Wine's task scheduler of a new prefix
        // starts only after Wine's server was restarted: scripts/test does.)
        plat::autostart::Disable();
    }
    void TearDown() override {
        plat::autostart::Disable();
        Conformance::TearDown();
    }
};

TEST_F(AutostartConformance, EnableQueryDisable) {
    const std::wstring program = WideFile("Brimla Client\\brimla.exe");
    bool on = true;
    EXPECT_EQ(0u, plat::autostart::Query(program, &on));
    EXPECT_FALSE(on);
    EXPECT_EQ(0u, plat::autostart::Disable());  // nothing to remove is no failure

    std::wstring entry;
    ASSERT_EQ(0u, plat::autostart::Enable(program, &entry));
    EXPECT_FALSE(entry.empty());
    if (conformance::UnderWine()) {
        // Wine's task scheduler keeps the task (its file) but drops its trigger, principal and
        // command, so the task does not start this program: it reads back as off.
        EXPECT_EQ(0u, entry.rfind(L"Brimla-S-1-5-", 0)) << plat::WideToUtf8(entry);
        EXPECT_TRUE(plat::fs::Exists(L"C:\\windows\\system32\\tasks\\" + entry, false));
    } else {
        EXPECT_EQ(0u, plat::autostart::Query(program, &on));
        EXPECT_TRUE(on);
        // Another program's start is not this one's.
        EXPECT_EQ(0u, plat::autostart::Query(WideFile("other.exe"), &on));
        EXPECT_FALSE(on);
        // Enabled again: still one start, of this program.
        EXPECT_EQ(0u, plat::autostart::Enable(program, nullptr));
        EXPECT_EQ(0u, plat::autostart::Query(program, &on));
        EXPECT_TRUE(on);
    }

    EXPECT_EQ(0u, plat::autostart::Disable());
    EXPECT_EQ(0u, plat::autostart::Query(program, &on));
    EXPECT_FALSE(on);
    if (conformance::UnderWine()) {
        EXPECT_FALSE(plat::fs::Exists(L"C:\\windows\\system32\\tasks\\" + entry, false));
    }
    EXPECT_EQ(0u, plat::autostart::Disable());
}

TEST_F(AutostartConformance, TheDesktopUserCanStartTheProgramElevated) {
    // The desktop's user of a new simulated system, and Wine's, is an administrator.
    bool yes = false;
    EXPECT_EQ(0u, plat::autostart::DesktopUserCanElevate(&yes));
    EXPECT_TRUE(yes);
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::autostart::DesktopUserCanElevate(nullptr));
}

}  // namespace
