// The shell hand-over on Linux: xdg-open with the target as its one argument.
#include <mutex>
#include <thread>

#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace plat::shell {
namespace {

std::mutex g_mutex;
std::wstring g_opener;  // test hook; empty = xdg-open

std::wstring Opener() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_opener.empty() ? std::wstring(L"/usr/bin/xdg-open") : g_opener;
}

}  // namespace

void SkipDesktopShellForTest(bool) {}

void SetOpenerForTest(const std::wstring& program) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opener = program;
}

DWORD Open(const std::wstring& target) {
    if (!IsWebAddress(target)) {
        if (!IsFullPath(target))
            return kErrorInvalidParameter;
        if (!fs::Exists(target, false) && !fs::Exists(target, true))
            return kErrorFileNotFound;
    }
    ProcessId pid = 0;
    if (const DWORD error = StartProcess(Opener(), {L"xdg-open", target}, &pid))
        return error;
    // The opener hands the target over and ends; its end is collected off the caller's thread.
    std::thread([pid] { WaitProcess(pid, kInfinite); }).detach();
    return 0;
}

}  // namespace plat::shell
