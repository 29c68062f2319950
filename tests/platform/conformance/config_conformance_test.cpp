// The configuration file: jsoncpp here, the flat-object reader there.
#include <string>

#include "platform/config.h"
#include "platform/fs.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using ConfigConformance = conformance::Conformance;

TEST_F(ConfigConformance, FileMembersAndFailures) {
    const std::string file = File("platform.json");
    // Escaped twice, once for C++ and once for JSON: the C++ literal "C:\\\\state \\\"q\\\""
    // becomes the JSON text "C:\\state \"q\"", which reads as C:\state "q".
    ASSERT_EQ(0u, plat::fs::WriteAll(file,
                                     "{\n  \"simDir\": \"C:\\\\state \\\"q\\\"\",\n"
                                     "  \"oemCp\": 437, \"ansiCp\": 1252,\n"
                                     "  \"windowsVersion\": \"6.1.7601.24545\",\n"
                                     "  \"timeScale\": 0.5, \"elevated\": false,\n"
                                     "  \"cpuidEdx1\": 5, \"unknown\": \"kept out\",\n"
                                     "  \"skipDesktopShell\": true, \"holdDesktopShell\": true,\n"
                                     "  \"driverChannel\": \"\\\\\\\\.\\\\pipe\\\\ch\",\n"
                                     "  \"dnsServers\": \"127.0.0.1:5353,127.0.0.2:53\"\n}\n"));
    plat::PlatformConfig config;
    // The member "unknown" is ignored, and the load still succeeds.
    ASSERT_TRUE(plat::LoadConfigFile(file, &config));
    EXPECT_EQ("C:\\state \"q\"", config.simDir);
    EXPECT_EQ(437u, config.oemCp);
    EXPECT_EQ(1252u, config.ansiCp);
    EXPECT_EQ("6.1.7601.24545", config.windowsVersion);
    EXPECT_EQ(0.5, config.timeScale);
    EXPECT_FALSE(config.elevated);
    EXPECT_EQ(5, config.cpuidEdx1);
    // The channel's four leading backslashes in the C++ literal become two in JSON and one in the
    // value, giving \\.\pipe\ch.
    EXPECT_EQ("\\\\.\\pipe\\ch", config.driverChannel);
    EXPECT_EQ("127.0.0.1:5353,127.0.0.2:53", config.dnsServers);
    EXPECT_TRUE(config.skipDesktopShell);
    EXPECT_TRUE(config.holdDesktopShell);
    EXPECT_EQ("", config.exePathOverride);  // missing members keep their defaults

    // config still holds 0.5 from the first load, so the result below shows a negative scale
    // becomes 1.0 rather than keeping the earlier value.
    ASSERT_EQ(0u, plat::fs::WriteAll(file, "{\"timeScale\": -2}"));
    ASSERT_TRUE(plat::LoadConfigFile(file, &config));
    EXPECT_EQ(1.0, config.timeScale);

    // A copy to compare against after the failed loads below.
    const plat::PlatformConfig before = config;
    // Plain text, a truncated object and an array (valid JSON but not an object) must each fail.
    for (const char* bad : {"not json", "{\"oemCp\": 437", "[1, 2]"}) {
        ASSERT_EQ(0u, plat::fs::WriteAll(file, bad));
        EXPECT_FALSE(plat::LoadConfigFile(file, &config)) << bad;
    }
    // A failed load leaves the members already read unchanged, checked here by oemCp.
    EXPECT_EQ(before.oemCp, config.oemCp);
    // A file that does not exist also makes the load fail.
    EXPECT_FALSE(plat::LoadConfigFile(File("none.json"), &config));
}

// A program folder's path may hold any character, whatever the system's code page.
TEST_F(ConfigConformance, FileNamedByAnyCharacters) {
    // UTF-8 joined by hand: the C++ library's own path conversion follows the locale.
    const std::string file = File("") + "设置 ü.json";
    // FromNative takes the UTF-8 bytes as they are, so the file gets the intended name.
    ASSERT_EQ(0u, plat::fs::WriteAll(plat::fs::Path::FromNative(file), "{\"timeScale\": 0.25}"));
    plat::PlatformConfig config;
    // The loader is given the same UTF-8 string and has to find that file.
    ASSERT_TRUE(plat::LoadConfigFile(file, &config));
    EXPECT_EQ(0.25, config.timeScale);
}

}  // namespace
