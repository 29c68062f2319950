// Web pages go to the desktop's opener as one argument; other addresses go nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/text.h"
#include "support/temp_dir.h"
#include "ui/shell/app/browser_url_opener.h"

namespace {

namespace fs = std::filesystem;

TEST(BrowserUrlOpener, AWebAddressReachesTheOpenerAsItsOneArgument) {
    testsupport::TempDir dir;
    const std::string opener = dir.file("opener");
    const std::string record = dir.file("args");
    // The fake opener writes the argument count and then each argument, each followed by '|', to a
    // temporary file and renames it, so the record only appears once it is complete.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".tmp'\n"
                          << "mv '" << record << ".tmp' '" << record << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    CBrowserUrlOpener browser(plat::Utf8ToWide(opener));

    // Empty, file, javascript and ftp addresses are all refused before any process starts, which
    // is why no record exists afterwards.
    for (const wchar_t* refused : {L"", L"file:///etc/passwd", L"javascript:alert(1)", L"ftp://x"})
        EXPECT_FALSE(browser.OpenUrl(refused));
    EXPECT_FALSE(fs::exists(record));

    // A mixed-case scheme and shell metacharacters must arrive unchanged as one argument, giving
    // the record "1|...|".
    ASSERT_TRUE(browser.OpenUrl(L"HTTPS://example.test/pay?a=1&b=$(touch x); y"));
    // The opener runs on its own, so the test polls for the record for up to 30 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "1|HTTPS://example.test/pay?a=1&b=$(touch x); y|");

    // An opener path that does not exist makes OpenUrl fail.
    EXPECT_FALSE(
        CBrowserUrlOpener(plat::Utf8ToWide(dir.file("missing"))).OpenUrl(L"http://a.test"));
}

}  // namespace
