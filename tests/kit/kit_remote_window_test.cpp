// ShowWindow and SetWindowPos on a window of another process (a second
// instance bringing the first one's window to the front).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/sui_driver.h"

namespace {

using namespace SOUI;
using Clock = std::chrono::steady_clock;

const char kChildEnv[] = "KIT_REMOTE_WINDOW_CHILD";

// The first instance, run as a child process: a hidden window whose handle it
// prints; it waits until another process has shown it, brought it to the
// front and left it not topmost, then prints the window's state.
TEST(RemoteWindowChild, ServesItsWindow) {
    if (!std::getenv(kChildEnv))
        GTEST_SKIP() << "run by RemoteWindow tests only";
    SResProviderMem res;
    res.Add(L"LAYOUT", L"main", R"(<SOUI name="main" size="200,100"><root/></SOUI>)");
    SApplication app;
    app.AddResProvider(&res, nullptr);
    SUiDriver driver(app);
    SHostWnd host(L"LAYOUT:main");
    ASSERT_NE(host.Create(0), 0u);
    std::printf("HWND %u PID %d\n", host.m_hWnd, static_cast<int>(getpid()));
    std::fflush(stdout);
    const bool done = driver.PumpUntil(
        [&] { return host.IsWindowVisible() && host.GetRaiseRequests() >= 3 && !host.IsTopmost(); },
        30000);
    std::printf("STATE done=%d visible=%d active=%d raises=%d topmost=%d\n", done ? 1 : 0,
                host.IsWindowVisible(), app.GetActiveWindow() == host.m_hWnd ? 1 : 0,
                host.GetRaiseRequests(), host.IsTopmost());
    std::fflush(stdout);
    if (std::getenv("KIT_REMOTE_WINDOW_HANG"))
        driver.PumpUntil([] { return false; }, 30000);  // killed by the test
}

class ChildProcess {
public:
    explicit ChildProcess(bool hang = false) {
        std::string cmd = std::string(kChildEnv) + "=1 ";
        if (hang)
            cmd += "KIT_REMOTE_WINDOW_HANG=1 ";
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
        cmd += std::string(self, n > 0 ? static_cast<size_t>(n) : 0) +
               " --gtest_filter=RemoteWindowChild.ServesItsWindow 2>&1";
        m_pipe = popen(cmd.c_str(), "r");
    }
    ~ChildProcess() { Close(); }
    int Close() {
        if (!m_pipe)
            return -1;
        LineStarting("\x01");  // reads the rest of the output
        const int status = pclose(m_pipe);
        m_pipe = nullptr;
        return status;
    }
    // The next line starting with prefix ("" at the end of the output).
    std::string LineStarting(const std::string& prefix) {
        char buf[512];
        while (m_pipe && std::fgets(buf, sizeof(buf), m_pipe))
            if (std::string(buf).compare(0, prefix.size(), prefix) == 0)
                return buf;
        return "";
    }

private:
    FILE* m_pipe = nullptr;
};

HWND ReadHandle(ChildProcess& child, int* pid) {
    unsigned hwnd = 0;
    const std::string line = child.LineStarting("HWND ");
    if (std::sscanf(line.c_str(), "HWND %u PID %d", &hwnd, pid) != 2)
        return 0;
    return hwnd;
}

TEST(RemoteWindow, SecondProcessBringsTheFirstOnesWindowToTheFront) {
    ASSERT_EQ(SApplication::getSingletonPtr(), nullptr);
    ChildProcess child;
    int pid = 0;
    const HWND hwnd = ReadHandle(child, &pid);
    ASSERT_NE(hwnd, 0u);
    EXPECT_FALSE(IsWindowVisible(hwnd));  // only ShowWindow and SetWindowPos cross
    // A handle of that process that is no window fails.
    EXPECT_FALSE(SetWindowPos(hwnd + 200, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
    // As the entry does it: SW_SHOWNORMAL, then topmost and back (0x43 =
    // SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW).
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));  // it was hidden
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_EQ(child.LineStarting("STATE "), "STATE done=1 visible=1 active=1 raises=3 topmost=0\n");
    EXPECT_EQ(child.Close(), 0);
    // The process is gone: its handle fails at once.
    const auto start = Clock::now();
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_FALSE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(RemoteWindow, HandleOfAKilledProcessFailsQuietly) {
    ChildProcess child(true);
    int pid = 0;
    const HWND hwnd = ReadHandle(child, &pid);
    ASSERT_NE(hwnd, 0u);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_NE(child.LineStarting("STATE "), "");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    child.Close();
    // Its socket file is left behind; nobody listens on it.
    const auto start = Clock::now();
    EXPECT_FALSE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    // A new application may take the dead process's number again.
}

TEST(RemoteWindow, ApplicationsGetHandlesOthersCanTellApart) {
    uint32_t first = 0;
    HWND firstHwnd = 0;
    {
        SApplication app;
        first = app.GetHandleSlot();
        EXPECT_NE(first, 0u);
        SResProviderMem res;
        res.Add(L"LAYOUT", L"w", R"(<SOUI name="w" size="10,10"><root/></SOUI>)");
        app.AddResProvider(&res, nullptr);
        SHostWnd host(L"LAYOUT:w");
        firstHwnd = host.Create(0);
        EXPECT_EQ(firstHwnd >> 20, first);
        // Its own handle that is no window: no call to itself.
        EXPECT_FALSE(ShowWindow(firstHwnd + 2, SW_SHOWNORMAL));
        EXPECT_TRUE(SetWindowPos(firstHwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
        EXPECT_TRUE(host.IsTopmost());
    }
    // Released with the application.
    EXPECT_FALSE(SetWindowPos(firstHwnd, HWND_TOPMOST, 0, 0, 0, 0, 0x43));
}

}  // namespace
