// Libraries opened on first use: a file that is missing or lacks a call gives a clear error;
// the process's libcrypto and ICU load once, whichever threads ask first, and their calls work.
#include "platform/src/posix/shared_library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/src/posix/crypto_library.h"
#include "platform/src/posix/icu_library.h"
#include "platform/text.h"

namespace {

using plat::SharedLibrary;

TEST(SharedLibraryTest, FileThatCannotServeIsAClearError) {
    struct Case {
        const char* file;
        const char* call;
        const char* reason;  // part of the error text
    };
    const Case cases[] = {
        {"libnot-installed.so.1", "deflate", "libnot-installed.so.1"},
        {"libz.so.1", "RAND_bytes", "lacks RAND_bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SharedLibrary library(c.file);
        int (*call)() = nullptr;
        library.Resolve(call, c.call);
        EXPECT_EQ(call, nullptr);
        EXPECT_FALSE(library.Ok());
        EXPECT_EQ(library.Error().rfind(std::string("cannot load ") + c.file, 0), 0u)
            << library.Error();
        EXPECT_NE(library.Error().find(c.reason), std::string::npos) << library.Error();
    }
}

// After the first failed lookup the error is not replaced: it still names no_such_call after
// also_missing fails, and the pointer found before the failure stays set.
TEST(SharedLibraryTest, FirstMissingCallIsTheOneNamed) {
    SharedLibrary library("libz.so.1");
    void (*found)() = nullptr;
    void (*missing)() = nullptr;
    void (*later)() = nullptr;
    library.Resolve(found, "deflate");
    library.Resolve(missing, "no_such_call");
    library.Resolve(later, "also_missing");
    EXPECT_NE(found, nullptr);
    EXPECT_FALSE(library.Ok());
    EXPECT_NE(library.Error().find("lacks no_such_call"), std::string::npos) << library.Error();
}

// Eight threads race to the first Crypto() call; collecting their pointers into a set shows every
// thread got the same table, so the library was set up once.
TEST(CryptoLibraryTest, FirstUseFromManyThreadsLoadsOneWorkingCopy) {
    constexpr int kThreads = 8;
    std::vector<const plat::crypto::CryptoApi*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&seen, i] { seen[i] = plat::crypto::Crypto(); });
    for (std::thread& t : threads)
        t.join();
    const std::set<const plat::crypto::CryptoApi*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    const plat::crypto::CryptoApi* c = *distinct.begin();
    ASSERT_NE(c, nullptr) << plat::crypto::CryptoLoadError();
    EXPECT_TRUE(plat::crypto::CryptoLoadError().empty());
    // SHA-256 of "abc" through the table.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success, and SHA-256 gives 32 bytes; comparing the first two bytes
    // and the last with the expected digest shows the resolved calls really run, not just that the
    // symbols were found.
    ASSERT_EQ(c->EVP_Digest("abc", 3, digest, &size, c->EVP_sha256(), nullptr), 1);
    ASSERT_EQ(size, 32u);
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest[31], 0xad);
}

// The first code-page texts outside ASCII, on several threads at once, open ICU once and each
// thread converts with a converter of its own.
TEST(IcuLibraryTest, FirstUseFromManyThreadsLoadsOneWorkingCopy) {
    constexpr int kThreads = 8;
    std::vector<const plat::icu::IcuApi*> seen(kThreads, nullptr);
    std::vector<std::wstring> wide(kThreads);
    std::vector<std::string> narrow(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread converts in both directions before it asks for Icu(), so the conversions
        // themselves have to trigger the load while other threads are doing the same.
        threads.emplace_back([&, i] {
            wide[i] = plat::FromCodePage(936, "\xD6\xD0\xCE\xC4");
            narrow[i] = plat::ToCodePage(1252, L"caf\u00E9");
            seen[i] = plat::icu::Icu();
        });
    }
    for (std::thread& t : threads)
        t.join();
    const std::set<const plat::icu::IcuApi*> distinct(seen.begin(), seen.end());
    ASSERT_EQ(distinct.size(), 1u);
    ASSERT_NE(*distinct.begin(), nullptr) << plat::icu::IcuLoadError();
    EXPECT_TRUE(plat::icu::IcuLoadError().empty());
    // Every thread's output is checked, not just one, so a conversion that failed while another
    // thread was still loading ICU shows up here.
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(wide[i], L"中文");
        EXPECT_EQ(narrow[i], "caf\xE9");
    }
}

}  // namespace
