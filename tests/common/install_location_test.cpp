// Whether the running program is the installed one: its folder, by final path, against the
// folder the installer recorded under HKLM (the simulated registry, which a process that is not
// elevated cannot write, as on Windows).
#include "common/install_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUninstallKey[] =
    L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla";

class InstallLocation : public ::testing::Test {
protected:
    InstallLocation() : m_saved(plat::Config()) {
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("sim");
        plat::SetConfig(config);
        fs::create_directories(m_dir.path() / "Program Files" / "Brimla");
        fs::create_directories(m_dir.path() / "Downloads" / "Brimla");
        fs::create_directory_symlink(m_dir.path() / "Program Files" / "Brimla",
                                     m_dir.path() / "Linked");
    }
    ~InstallLocation() override { plat::SetConfig(m_saved); }

    std::wstring Folder(const std::string& name) const {
        return plat::Utf8ToWide(m_dir.file(name));
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

TEST_F(InstallLocation, TheProgramsFolderAgainstTheRecordedOne) {
    const std::wstring installed = Folder("Program Files/Brimla");
    struct Case {
        const char* what;
        bool record;
        std::wstring recorded;
        std::wstring running;
        bool yes;
    };
    const Case cases[] = {
        {"no record", false, L"", installed + L"/", false},
        {"the recorded folder", true, installed, installed + L"/", true},
        {"spelled otherwise", true, installed, Folder("Program Files/./Brimla//"), true},
        {"through a link to it", true, installed, Folder("Linked/"), true},
        {"recorded through a link", true, Folder("Linked"), installed + L"/", true},
        {"a copy elsewhere", true, installed, Folder("Downloads/Brimla/"), false},
        {"a record naming no folder there", true, Folder("Gone"), installed + L"/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::sim::registry::RemoveKey(kUninstallKey);
        if (c.record)
            plat::sim::registry::SetString(kUninstallKey, L"InstallLocation", c.recorded);
        bool yes = !c.yes;
        EXPECT_EQ(0u, IsInstalledProgram(c.running, &yes));
        EXPECT_EQ(c.yes, yes);
    }
    // A value of another type is no record.
    plat::sim::registry::RemoveKey(kUninstallKey);
    plat::sim::registry::SetDword(kUninstallKey, L"InstallLocation", 1);
    bool yes = true;
    EXPECT_EQ(0u, IsInstalledProgram(installed, &yes));
    EXPECT_FALSE(yes);
    // A running folder whose final path cannot be read is an error, never "installed".
    plat::sim::registry::SetString(kUninstallKey, L"InstallLocation", installed);
    yes = true;
    EXPECT_EQ(plat::kErrorFileNotFound, IsInstalledProgram(Folder("Gone/"), &yes));
    EXPECT_FALSE(yes);
    // A record the registry will not give is an error too.
    plat::sim::registry::Deny(kUninstallKey, true);
    EXPECT_EQ(plat::kErrorAccessDenied, IsInstalledProgram(installed, &yes));
    EXPECT_FALSE(yes);
    plat::sim::registry::Deny(kUninstallKey, false);
}

// Only an elevated process writes the record: one that is not cannot point it at its copy.
TEST_F(InstallLocation, AProcessThatIsNotElevatedCannotRecordAnotherFolder) {
    plat::PlatformConfig config = plat::Config();
    config.elevated = false;
    plat::SetConfig(config);
    plat::HKEY key = 0;
    EXPECT_EQ(plat::kErrorAccessDenied,
              plat::Registry().CreateKey(
                  plat::kHkeyLocalMachine,
                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla",
                  plat::kRegOptionNonVolatile, plat::kKeySetValue, &key, nullptr));
    bool yes = true;
    EXPECT_EQ(0u, IsInstalledProgram(Folder("Downloads/Brimla/"), &yes));
    EXPECT_FALSE(yes);
}

}  // namespace
