// Whether the running program is the installed one, and the installed program's path: its
// folder, by final path, against the folder the installer recorded under HKLM (on Linux the
// simulated registry, which a process that is not elevated cannot write, as on Windows; under
// Wine, Wine's).
#include "common/install_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimla";

// The record as the installer writes it, a value of that type.
void Record(const std::function<plat::DWORD(plat::HKEY)>& write) {
    plat::HKEY key = 0;
    ASSERT_EQ(0u, plat::Registry().CreateKey(plat::kHkeyLocalMachine, kUninstallKey,
                                             plat::kRegOptionNonVolatile, plat::kKeySetValue, &key,
                                             nullptr));
    EXPECT_EQ(0u, write(key));
    plat::Registry().CloseKey(key);
}

void Record(const std::wstring& folder) {
    Record(
        [&folder](plat::HKEY key) { return plat::RegSetString(key, L"InstallLocation", folder); });
}

void Unrecord() {
    const plat::DWORD error = plat::Registry().DeleteKey(plat::kHkeyLocalMachine, kUninstallKey);
    ASSERT_TRUE(error == 0 || error == plat::kErrorFileNotFound) << error;
}

class InstallLocation : public ::testing::Test {
protected:
    InstallLocation() : m_saved(plat::Config()) {
#ifndef _WIN32
        plat::PlatformConfig config = m_saved;
        config.simDir = m_dir.file("sim");
        plat::SetConfig(config);
        fs::create_directory_symlink(m_dir.path() / "Program Files" / "Brimla",
                                     m_dir.path() / "Linked");
#endif
        fs::create_directories(m_dir.path() / "Program Files" / "Brimla");
        fs::create_directories(m_dir.path() / "Downloads" / "Brimla");
    }
    ~InstallLocation() override {
        Unrecord();
        plat::SetConfig(m_saved);
    }

    std::wstring Folder(const std::string& name) const {
        return plat::Utf8ToWide(m_dir.file(name));
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
};

// The installed program is named from the record, in the record's own spelling, whatever
// spelling of the folder the running program has (a link a standard user may point elsewhere
// later): so is what a start at log-on runs.
TEST_F(InstallLocation, TheProgramsFolderAgainstTheRecordedOne) {
    const std::wstring installed = Folder("Program Files/Brimla");
#ifdef _WIN32
    const std::wstring separator = L"\\";
#else
    const std::wstring separator = L"/";
#endif
    const std::wstring program = installed + separator + kInstalledProgramFile;
    struct Case {
        const char* what;
        bool record;
        std::wstring recorded;
        std::wstring running;
        std::wstring program;  // "": not the installed one
    };
    std::vector<Case> cases = {
        {"no record", false, L"", installed + L"/", L""},
        {"the recorded folder", true, installed, installed + L"/", program},
        {"a copy elsewhere", true, installed, Folder("Downloads/Brimla/"), L""},
        {"a record naming no folder there", true, Folder("Gone"), installed + L"/", L""},
    };
#ifdef _WIN32
    std::wstring upper = installed;
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        else if (c == L'/')
            c = L'\\';
    }
    cases.push_back({"spelled otherwise", true, installed, L"\\\\?\\" + upper + L"\\", program});
    cases.push_back({"recorded otherwise", true, upper + L"\\", installed,
                     upper + L"\\" + kInstalledProgramFile});
#else
    cases.push_back(
        {"spelled otherwise", true, installed, Folder("Program Files/./Brimla//"), program});
    cases.push_back({"through a link to it", true, installed, Folder("Linked/"), program});
    cases.push_back({"recorded through a link", true, Folder("Linked"), installed + L"/",
                     Folder("Linked/") + kInstalledProgramFile});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unrecord();
        if (c.record)
            Record(c.recorded);
        std::wstring found = L"before";
        EXPECT_EQ(0u, InstalledProgram(c.running, &found));
        EXPECT_EQ(c.program, found);
    }
    // A value of another type is no record.
    Unrecord();
    Record([](plat::HKEY key) {
        const plat::BYTE one[4] = {1, 0, 0, 0};
        return plat::Registry().SetValue(key, L"InstallLocation", plat::kRegDword, one, 4);
    });
    std::wstring found = L"before";
    EXPECT_EQ(0u, InstalledProgram(installed, &found));
    EXPECT_EQ(L"", found);
    // A running folder whose final path cannot be read is an error, never "installed".
    Record(installed);
    found = L"before";
    EXPECT_NE(0u, InstalledProgram(Folder("Gone/"), &found));
    EXPECT_EQ(L"", found);
}

#ifndef _WIN32
// A record the registry will not give is an error, never "installed".
TEST_F(InstallLocation, ARecordThatCannotBeReadIsAnError) {
    Record(Folder("Program Files/Brimla"));
    plat::sim::registry::Deny(std::wstring(L"HKLM\\") + kUninstallKey, true);
    std::wstring found = L"before";
    EXPECT_EQ(plat::kErrorAccessDenied, InstalledProgram(Folder("Program Files/Brimla"), &found));
    EXPECT_EQ(L"", found);
    plat::sim::registry::Deny(std::wstring(L"HKLM\\") + kUninstallKey, false);
}

// Only an elevated process writes the record: one that is not cannot point it at its copy.
TEST_F(InstallLocation, AProcessThatIsNotElevatedCannotRecordAnotherFolder) {
    plat::PlatformConfig config = plat::Config();
    config.elevated = false;
    plat::SetConfig(config);
    plat::HKEY key = 0;
    EXPECT_EQ(
        plat::kErrorAccessDenied,
        plat::Registry().CreateKey(plat::kHkeyLocalMachine, kUninstallKey,
                                   plat::kRegOptionNonVolatile, plat::kKeySetValue, &key, nullptr));
    std::wstring found = L"before";
    EXPECT_EQ(0u, InstalledProgram(Folder("Downloads/Brimla/"), &found));
    EXPECT_EQ(L"", found);
    config.elevated = true;
    plat::SetConfig(config);
}
#endif

}  // namespace
