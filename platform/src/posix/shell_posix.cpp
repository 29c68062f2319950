// The shell hand-over on Linux: xdg-open with the address as its one argument.
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/src/shell_backend.h"
#include "platform/thread.h"

namespace plat::shell {
namespace {

std::mutex g_mutex;
std::wstring g_opener;  // test hook; empty = xdg-open

std::wstring Opener() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_opener.empty() ? std::wstring(L"/usr/bin/xdg-open") : g_opener;
}

}  // namespace

void SetOpenerForTest(const std::wstring& program) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opener = program;
}

DWORD detail::HandOver(const std::wstring& url, const std::function<bool()>& wanted) {
    const std::wstring opener = Opener();
    if (!wanted())
        return kErrorDesktopShellUnreachable;
    ProcessId pid = 0;
    if (StartProcess(opener, {L"xdg-open", url}, &pid) != 0)
        return kErrorDesktopShellUnreachable;
    // The opener hands the address over and ends, with a status other than 0 when nothing took
    // it. Real time: a process runs.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenerWaitMs);
    for (;;) {
        DWORD status = 0;
        const DWORD waited = WaitProcess(pid, 0, &status);
        if (waited == kWaitObject0)
            return status == 0 ? 0 : kErrorDesktopShellUnreachable;
        if (waited != kWaitTimeout)
            return kErrorDesktopShellUnreachable;
        if (std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running: it runs what took the address. Its end is collected off the caller's
    // thread.
    std::thread([pid] { WaitProcess(pid, kInfinite); }).detach();
    return 0;
}

}  // namespace plat::shell
