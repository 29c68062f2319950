// Where a web page is opened under Wine: a stand-in browser (url_recorder.exe) is the handler
// of web addresses for the test and notes the address and the program that started it. Not on
// Windows itself, where the handler is the user's browser.
#ifdef _WIN32
// The layer's headers before windows.h, whose S_OK would clash with theirs.
#include "platform/shell.h"
#include "platform/text.h"
#include "support/temp_dir.h"
// then
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace conformance {
bool UnderWine();
}  // namespace conformance

namespace {

const wchar_t* const kSchemes[] = {L"http", L"https"};

class ShellRouteConformance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!conformance::UnderWine())
            GTEST_SKIP() << "would open the user's browser";
        const std::wstring handler = L"\"Z:" + plat::Utf8ToWide(BRIMLA_URL_RECORDER) + L"\" \"" +
                                     plat::Utf8ToWide(m_dir.file("opened.txt")) + L"\" \"%1\"";
        for (const wchar_t* scheme : kSchemes) {
            const std::wstring key = Key(scheme);
            wchar_t old[1024] = L"";
            DWORD size = sizeof(old);
            const bool had = ::RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ,
                                            nullptr, old, &size) == ERROR_SUCCESS;
            m_saved.push_back(had ? std::wstring(old) : std::wstring());
            ASSERT_EQ(
                ERROR_SUCCESS,
                ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, handler.c_str(),
                                  static_cast<DWORD>((handler.size() + 1) * 2)));
        }
    }

    void TearDown() override {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            const std::wstring key = Key(kSchemes[i]);
            if (m_saved[i].empty()) {
                ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr);
            } else {
                ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ,
                                  m_saved[i].c_str(),
                                  static_cast<DWORD>((m_saved[i].size() + 1) * 2));
            }
        }
    }

    static std::wstring Key(const wchar_t* scheme) {
        return std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
    }

    // The lines the stand-in browser wrote, once there are `count` (real time: processes start).
    std::vector<std::string> Opened(size_t count) const {
        std::vector<std::string> lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            std::ifstream in(m_dir.file("opened.txt"), std::ios::binary);
            lines.clear();
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return lines;
    }

    testsupport::TempDir m_dir;
    std::vector<std::wstring> m_saved;
};

// A web page goes to the desktop's shell, Explorer, which starts the browser; where the shell
// cannot be reached this process starts it. Either way the address arrives as it was given.
TEST_F(ShellRouteConformance, WebPagesOpenThroughTheDesktopsShellElseHere) {
    const std::vector<std::string> pages = {
        "https://127.0.0.1:9/pay?order=1&user=%E4%B8%AD&note=a+b#top",
        "http://127.0.0.1:9/notice/7?x=1",
    };
    struct Row {
        bool shellReached;
        const char* opener;
    };
    const Row rows[] = {{true, "explorer.exe"}, {false, "test_platform.exe"}};
    size_t opened = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opener);
        plat::shell::SkipDesktopShellForTest(!row.shellReached);
        std::vector<std::string> expected;
        for (const std::string& page : pages) {
            ASSERT_EQ(0u, plat::shell::Open(plat::Utf8ToWide(page))) << page;
            expected.push_back(page + "\t" + row.opener);
        }
        plat::shell::SkipDesktopShellForTest(false);
        // Each address as it was given, in the order the starts happened to finish.
        std::vector<std::string> lines = Opened(opened + pages.size());
        ASSERT_EQ(opened + pages.size(), lines.size());
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(opened));
        opened += pages.size();
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, lines);
    }
}

}  // namespace
#endif  // _WIN32
