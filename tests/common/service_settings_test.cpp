/*
 * LoadServiceSettings fills a ServiceSettings from an INI file, and these tests pin how it does
 * so. A missing file leaves the default-constructed values, and the shipped service.ini must equal
 * those defaults field by field. Entries under the [host] and [KEY] sections override single
 * fields and every other field keeps its default. The tests also fix the length and letter range
 * of each default key, and check that SetServiceSettings changes what GetServiceSettings returns.
 */
#include "common/service_settings.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace {

TEST(ServiceSettings, MissingFileKeepsDefaults) {
    testsupport::TempDir dir;
    // dir.file only names a path inside the temporary folder; nothing writes it, so the loader
    // meets a file that does not exist.
    const ServiceSettings s = LoadServiceSettings(plat::fs::Path::FromNative(dir.file("none.ini")));
    const ServiceSettings defaults;
    EXPECT_EQ(s.apiHost, defaults.apiHost);
    EXPECT_EQ(s.fieldKey, defaults.fieldKey);
    // The port is compared with a literal rather than with the default, so a change to the default
    // push port fails this test as well.
    EXPECT_EQ(s.pushPort, 8080);
}

TEST(ServiceSettings, ShippedFileMatchesDefaults) {
    // The path points into the source tree, so the file under test is the one kept with the
    // sources.
    const ServiceSettings s =
        LoadServiceSettings(plat::fs::Path::FromNative(BRIMLA_SOURCE_DIR "/common/service.ini"));
    const ServiceSettings d;
    EXPECT_EQ(s.apiHost, d.apiHost);
    EXPECT_EQ(s.backupHost, d.backupHost);
    EXPECT_EQ(s.pushHost, d.pushHost);
    EXPECT_EQ(s.pushPort, d.pushPort);
    EXPECT_EQ(s.updateHost, d.updateHost);
    EXPECT_EQ(s.updateFallbackHost, d.updateFallbackHost);
    EXPECT_EQ(s.payHost, d.payHost);
    EXPECT_EQ(s.secondPayHost, d.secondPayHost);
    EXPECT_EQ(s.siteHost, d.siteHost);
    EXPECT_EQ(s.secondSiteHost, d.secondSiteHost);
    EXPECT_EQ(s.logHost, d.logHost);
    EXPECT_EQ(s.chatHost, d.chatHost);
    EXPECT_EQ(s.chatPath, d.chatPath);
    EXPECT_EQ(s.publicIpUrl, d.publicIpUrl);
    EXPECT_EQ(s.fieldKey, d.fieldKey);
    EXPECT_EQ(s.storeKey, d.storeKey);
    EXPECT_EQ(s.loginKey, d.loginKey);
    EXPECT_EQ(s.routeKey, d.routeKey);
    EXPECT_EQ(s.logKey, d.logKey);
    EXPECT_EQ(s.fileKey, d.fileKey);
    EXPECT_EQ(s.l2tpPreSharedKey, d.l2tpPreSharedKey);
    EXPECT_EQ(s.updateCaFile, d.updateCaFile);
}

TEST(ServiceSettings, KeysHaveTheFormsOfTheirRoles) {
    const ServiceSettings s;
    // Each byte is handed to the predicate as an unsigned char, so bytes above 0x7F stay positive
    // for the range checks; the lambda returns false at the first byte that fails.
    auto all = [](const std::string& k, auto pred) {
        for (unsigned char c : k)
            if (!pred(c))
                return false;
        return true;
    };
    // The sizes count bytes of the std::string, which are not necessarily characters.
    EXPECT_EQ(s.fieldKey.size(), 9u);
    EXPECT_EQ(s.storeKey.size(), 11u);
    EXPECT_TRUE(all(s.storeKey, [](unsigned char c) { return c >= 'A' && c <= 'Z'; }));
    EXPECT_EQ(s.loginKey.size(), 8u);
    EXPECT_EQ(s.routeKey.size(), 10u);
    EXPECT_TRUE(all(s.routeKey, [](unsigned char c) { return c >= 'a' && c <= 'z'; }));
    EXPECT_EQ(s.logKey.size(), 5u);
    EXPECT_EQ(s.fileKey.size(), 16u);
    EXPECT_EQ(s.l2tpPreSharedKey.size(), 11u);
}

TEST(ServiceSettings, EntriesOverrideAndHostsTakePorts) {
    testsupport::TempDir dir;
    const std::string path = dir.file("service.ini");
    // A result of 0 from WriteAll is treated as success. The content uses CRLF line ends, spaces
    // around one '=' and none around the others, and an upper-case section name, and the loader
    // must accept all of these.
    ASSERT_EQ(plat::fs::WriteAll(plat::fs::Path::FromNative(path),
                                 "[host]\r\napi = 127.0.0.1:34567\r\npush_port=41000\r\n"
                                 "[KEY]\r\nfield=abc\r\nstore=\xD6\xD0\r\n"),
              0u);
    const ServiceSettings s = LoadServiceSettings(plat::fs::Path::FromNative(path));
    // The port stays part of the host string; push_port is a separate entry that the loader parses
    // into an integer.
    EXPECT_EQ(s.apiHost, L"127.0.0.1:34567");
    EXPECT_EQ(s.pushPort, 41000);
    EXPECT_EQ(s.fieldKey, "abc");
    EXPECT_EQ(s.storeKey, ServiceSettings().storeKey);  // a non-ASCII key is refused
    // A host that the file does not mention keeps its default.
    EXPECT_EQ(s.backupHost, ServiceSettings().backupHost);
}

TEST(ServiceSettings, SetReplacesTheSettingsInForce) {
    ServiceSettings s;
    s.apiHost = L"127.0.0.1:1";
    SetServiceSettings(s);
    EXPECT_EQ(GetServiceSettings().apiHost, L"127.0.0.1:1");
    // Restores default settings so that later tests in this binary see the defaults in force.
    SetServiceSettings(ServiceSettings());
}

}  // namespace
