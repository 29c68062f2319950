/*
 * Tests the simulated system queries. GetFileVersion gives kernel32 the configured Windows version
 * packed into two words, a version set in the state folder overrides the configuration, and other
 * files are refused. CpuidEdxLeaf1 follows the configured override. SetVersion copies the current
 * configuration, changes only windowsVersion and stores the result.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/sim.h"
#include "platform/sysinfo.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;

class SimSysInfo : public simtest::SimTest {
protected:
    void SetVersion(const std::string& version) {
        plat::PlatformConfig config = plat::Config();
        config.windowsVersion = version;
        plat::SetConfig(config);
    }
};

TEST_F(SimSysInfo, Kernel32CarriesTheEmulatedVersion) {
    struct Case {
        const char* configured;
        const wchar_t* file;
        DWORD ms, ls;
    };
    // "10.0.19045.1" packs as MS = 10 << 16 | 0 = 0x000A0000 and LS = 19045 << 16 | 1. A missing
    // fourth part counts as 0, as the third case shows.
    const Case cases[] = {
        {"10.0.19045.1", L"kernel32.dll", 0x000A0000u, (19045u << 16) | 1u},
        {"6.1.7601.24545", L"C:\\Windows\\System32\\KERNEL32.DLL", 0x00060001u,
         (7601u << 16) | 24545u},
        {"10.0.22631", L"kernel32.dll", 0x000A0000u, 22631u << 16},
    };
    for (const Case& c : cases) {
        SetVersion(c.configured);
        plat::FileVersionInfo info;
        // kernel32 is matched with a bare name or a full path, and regardless of case.
        ASSERT_EQ(0u, plat::GetFileVersion(c.file, &info)) << c.configured;
        EXPECT_EQ(c.ms, info.fileVersionMS) << c.configured;
        EXPECT_EQ(c.ls, info.fileVersionLS) << c.configured;
    }
}

TEST_F(SimSysInfo, StateFolderVersionOverridesTheConfiguration) {
    SetVersion("10.0.19045.1");
    // The version stored in the state folder wins over the configured 10.0.19045.1. Setting it to
    // "" clears the override, so the configured major version 10 returns.
    plat::sim::SetWindowsVersion("6.1.7601.24545");
    const plat::OsVersionInfo v = plat::GetOsVersion();
    EXPECT_EQ(6u, v.majorVersion);
    EXPECT_EQ(1u, v.minorVersion);
    EXPECT_EQ(7601u, v.buildNumber);
    plat::sim::SetWindowsVersion("");
    EXPECT_EQ(10u, plat::GetOsVersion().majorVersion);
}

TEST_F(SimSysInfo, OtherFilesHaveNoEmulatedVersion) {
    plat::FileVersionInfo info;
    // A missing file reports file not found, while an existing file other than kernel32 reports
    // resource type not found.
    EXPECT_EQ(plat::kErrorFileNotFound, plat::GetFileVersion(L"/no/such/file.dll", &info));
    const std::string folder = File("state");
    const std::wstring existing(folder.begin(), folder.end());
    plat::GetOsVersion();  // makes the state folder
    EXPECT_EQ(plat::kErrorResourceTypeNotFound, plat::GetFileVersion(existing, &info));
}

TEST_F(SimSysInfo, CpuidOverrideAndMachine) {
    plat::PlatformConfig config = plat::Config();
    // A configured 0 is returned as is, just like any other configured value.
    config.cpuidEdx1 = 0;
    plat::SetConfig(config);
    EXPECT_EQ(0u, plat::CpuidEdxLeaf1());
    config.cpuidEdx1 = 0x178BFBFF;
    plat::SetConfig(config);
    EXPECT_EQ(0x178BFBFFu, plat::CpuidEdxLeaf1());
#if defined(__x86_64__)
    // With -1 the result is not the configured value; on x86-64 it comes with bit 0 set.
    config.cpuidEdx1 = -1;
    plat::SetConfig(config);
    EXPECT_NE(0u, plat::CpuidEdxLeaf1() & 1u);  // every x86-64 processor has the FPU bit
    EXPECT_EQ(plat::kProcessorArchitectureAmd64, plat::NativeProcessorArchitecture());
#endif
}

}  // namespace
