// Where a web page is opened under Wine: a stand-in browser (url_recorder.exe) is the handler
// of web addresses for the test, registered for the machine and overridden in the user's own
// classes (HKCU\Software\Classes, which an elevated process's HKEY_CLASSES_ROOT merges and any
// unelevated process of the user may write); it notes the address and the program that started
// it. Not on Windows itself, where the handler is the user's browser.
#ifdef _WIN32
// The layer's headers before windows.h, whose S_OK would clash with theirs.
#include "platform/config.h"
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
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace conformance {
bool UnderWine();
}  // namespace conformance

namespace {

const wchar_t* const kSchemes[] = {L"http", L"https"};

// A value of the registry set for the test and put back afterwards.
class RegistryOverride {
public:
    RegistryOverride(HKEY root, std::wstring key, const std::wstring& value)
        : m_root(root), m_key(std::move(key)) {
        wchar_t old[1024] = L"";
        DWORD size = sizeof(old);
        m_had = ::RegGetValueW(m_root, m_key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old,
                               &size) == ERROR_SUCCESS;
        m_old = old;
        m_set = ::RegSetKeyValueW(m_root, m_key.c_str(), nullptr, REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * 2)) == ERROR_SUCCESS;
    }
    ~RegistryOverride() {
        if (!m_had)
            ::RegDeleteKeyValueW(m_root, m_key.c_str(), nullptr);
        else
            ::RegSetKeyValueW(m_root, m_key.c_str(), nullptr, REG_SZ, m_old.c_str(),
                              static_cast<DWORD>((m_old.size() + 1) * 2));
    }
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;
    bool set() const { return m_set; }

private:
    HKEY m_root;
    std::wstring m_key;
    bool m_had = false;
    bool m_set = false;
    std::wstring m_old;
};

class ShellRouteConformance : public ::testing::Test {
protected:
    void SetUp() override {
        if (!conformance::UnderWine())
            GTEST_SKIP() << "would open the user's browser";
        m_saved = plat::Config();
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            // The user's own handler names another record file: what it notes was started
            // through the user's classes.
            const std::string record = root == HKEY_CURRENT_USER ? "user.txt" : "opened.txt";
            const std::wstring handler = L"\"Z:" + plat::Utf8ToWide(BRIMLA_URL_RECORDER) +
                                         L"\" \"" + plat::Utf8ToWide(m_dir.file(record)) +
                                         L"\" \"%1\"";
            for (const wchar_t* scheme : kSchemes) {
                m_overrides.push_back(std::make_unique<RegistryOverride>(
                    root, std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command",
                    handler));
                ASSERT_TRUE(m_overrides.back()->set());
            }
        }
    }

    void TearDown() override {
        m_overrides.clear();
        plat::SetConfig(m_saved);
    }

    static void SkipDesktopShell(bool skip) {
        plat::PlatformConfig config = plat::Config();
        config.skipDesktopShell = skip;
        plat::SetConfig(config);
    }
    static void HoldDesktopShell(bool hold) {
        plat::PlatformConfig config = plat::Config();
        config.holdDesktopShell = hold;
        plat::SetConfig(config);
    }

    // The prefix's desktop may still be starting (it comes with the first program that needs
    // it): a page it did not take started nothing, and goes again once the desktop is up.
    static DWORD OpenOnceTheDesktopIsUp(const std::string& page) {
        DWORD result = plat::shell::kErrorDesktopShellUnreachable;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result == plat::shell::kErrorDesktopShellUnreachable &&
               std::chrono::steady_clock::now() < until) {
            result = plat::shell::Open(plat::Utf8ToWide(page));
            if (result == plat::shell::kErrorDesktopShellUnreachable)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return result;
    }

    // The lines a stand-in browser wrote to `record`, once there are `count` or `realMs`
    // passed (real time: processes start).
    std::vector<std::string> Lines(const std::string& record, size_t count, int realMs) const {
        std::vector<std::string> lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        for (;;) {
            std::ifstream in(m_dir.file(record), std::ios::binary);
            lines.clear();
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count || std::chrono::steady_clock::now() >= until)
                return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Every line either record holds, in order.
    std::vector<std::string> AllLines(size_t count, int realMs) const {
        std::vector<std::string> lines = Lines("opened.txt", count, realMs);
        for (const std::string& line : Lines("user.txt", 0, 0))
            lines.push_back("user: " + line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    testsupport::TempDir m_dir;
    plat::PlatformConfig m_saved;
    std::vector<std::unique_ptr<RegistryOverride>> m_overrides;
};

const std::vector<std::string> kPages = {
    "https://127.0.0.1:9/pay?order=1&user=%E4%B8%AD&note=a+b#top",
    "http://127.0.0.1:9/notice/7?x=1",
};

// A web page goes to the desktop's shell, Explorer, which starts the browser as the desktop's
// user; the address arrives as it was given.
TEST_F(ShellRouteConformance, WebPagesOpenThroughTheDesktopsShell) {
    ASSERT_EQ(0u, OpenOnceTheDesktopIsUp(kPages[0])) << kPages[0];
    // The others from a worker of their own, as a window hands them over.
    for (size_t i = 1; i < kPages.size(); ++i) {
        const plat::shell::OpenRequest request =
            plat::shell::OpenRequest::Start(plat::Utf8ToWide(kPages[i]));
        ASSERT_TRUE(request.Wait(60000)) << kPages[i];
        ASSERT_EQ(0u, request.Abandon()) << kPages[i];
    }
    std::vector<std::string> lines = Lines("opened.txt", kPages.size(), 60000);
    for (const std::string& line : Lines("user.txt", 0, 0))
        lines.push_back(line);
    ASSERT_EQ(kPages.size(), lines.size());
    std::vector<std::string> expected;
    for (const std::string& page : kPages)
        expected.push_back(page + "\texplorer.exe");
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, lines);
}

// Where the desktop's shell cannot be reached nothing is opened: this process never starts the
// handler its view of the classes names (the user's own first). A file is not opened at all.
TEST_F(ShellRouteConformance, NothingOpensWhereTheDesktopsShellCannotBeReached) {
    SkipDesktopShell(true);
    for (const std::string& page : kPages) {
        EXPECT_EQ(plat::shell::kErrorDesktopShellUnreachable,
                  plat::shell::Open(plat::Utf8ToWide(page)))
            << page;
    }
    const std::string file = m_dir.file("notice.txt");
    std::ofstream(file) << "x";
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::shell::Open(plat::Utf8ToWide(file)));
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::shell::Open(L"ftp://127.0.0.1/"));
    // A start would show well within this (real time: Wine starts a process in about a second).
    EXPECT_EQ(std::vector<std::string>{}, AllLines(1, 5000));
}

// A desktop's shell that does not answer (held, as a hung Explorer): the caller's wait ends on
// its bound, and the page it gave up on is not opened when the shell answers after all (the
// calls into Explorer go on up to the last one, which is not made).
TEST_F(ShellRouteConformance, APageGivenUpOnIsNotOpenedWhenTheShellAnswersLate) {
    // The desktop is up: the calls into it would succeed.
    ASSERT_EQ(0u, OpenOnceTheDesktopIsUp(kPages[0]));
    const std::vector<std::string> before = Lines("opened.txt", 1, 60000);
    ASSERT_EQ(1u, before.size());
    HoldDesktopShell(true);
    const plat::shell::OpenRequest request =
        plat::shell::OpenRequest::Start(plat::Utf8ToWide(kPages[1]));
    EXPECT_FALSE(request.Wait(500));
    EXPECT_EQ(plat::kErrorTimeout, request.Abandon());
    HoldDesktopShell(false);
    ASSERT_TRUE(request.Wait(60000));
    EXPECT_EQ(plat::shell::kErrorDesktopShellUnreachable, request.Abandon());
    // A start would show well within this (real time: Wine starts a process in about a second).
    EXPECT_EQ(std::vector<std::string>{kPages[0] + "\texplorer.exe"}, AllLines(2, 5000));
}

}  // namespace
#endif  // _WIN32
