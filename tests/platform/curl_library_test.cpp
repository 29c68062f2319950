// libcurl opened on first use: a file that is missing or is not libcurl gives a clear error
// and no calls; the process's copy loads once, whichever threads ask first, and works.
#include "platform/src/http/curl_library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using plat::http::CurlApi;
using plat::http::CurlLibrary;

TEST(CurlLibraryTest, FileThatCannotServeIsAClearError) {
    struct Case {
        const char* file;
        const char* reason;  // part of the error text
    };
    const Case cases[] = {
        {"libcurl-not-installed.so.4", "libcurl-not-installed.so.4"},
        // A real library that is not libcurl: the first missing call is named.
        {"libz.so.1", "lacks curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CurlLibrary library(c.file);
        EXPECT_EQ(library.Api(), nullptr);
        EXPECT_EQ(library.Error().rfind(std::string("cannot load ") + c.file, 0), 0u)
            << library.Error();
        EXPECT_NE(library.Error().find(c.reason), std::string::npos) << library.Error();
    }
}

TEST(CurlLibraryTest, OpenedCopyResolvesEveryCallAndWorks) {
    const CurlLibrary library("libcurl.so.4");
    const CurlApi* api = library.Api();
    ASSERT_NE(api, nullptr) << library.Error();
    EXPECT_TRUE(library.Error().empty());
    // A call through the table: a URL parsed and its scheme read back.
    CURLU* url = api->url();
    ASSERT_NE(url, nullptr);
    ASSERT_EQ(api->url_set(url, CURLUPART_URL, "HTTPS://example.test/a", 0), CURLUE_OK);
    char* scheme = nullptr;
    ASSERT_EQ(api->url_get(url, CURLUPART_SCHEME, &scheme, 0), CURLUE_OK);
    EXPECT_STREQ(scheme, "https");
    api->free(scheme);
    api->url_cleanup(url);
    EXPECT_STREQ(api->easy_strerror(CURLE_OK), "No error");
}

TEST(CurlLibraryTest, FirstUseFromManyThreadsLoadsOneCopy) {
    constexpr int kThreads = 8;
    std::vector<const CurlApi*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = plat::http::Curl(); });
    for (std::thread& t : threads)
        t.join();
    const std::set<const CurlApi*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    ASSERT_NE(*distinct.begin(), nullptr) << plat::http::CurlLoadError();
    EXPECT_TRUE(plat::http::CurlLoadError().empty());
    // The process's copy is set up: an easy handle can be made and released.
    const CurlApi* api = plat::http::Curl();
    CURL* easy = api->easy_init();
    ASSERT_NE(easy, nullptr);
    EXPECT_EQ(api->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    api->easy_cleanup(easy);
}

}  // namespace
