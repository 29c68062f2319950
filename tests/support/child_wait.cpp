/*
 * Waits a bounded real time for a child process. When the wait fails, it reports a test failure,
 * kills the child and waits once more so the child is reaped.
 */
#include "support/child_wait.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <gtest/gtest.h>

namespace testsupport {
namespace {

void Kill(plat::ProcessId pid) {
#ifdef _WIN32
    // When the process can no longer be opened, nothing is killed.
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<::DWORD>(pid))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    kill(pid, SIGKILL);
#endif
}

}  // namespace

bool FinishChild(plat::ProcessId pid, plat::DWORD* exitCode, plat::DWORD ms) {
    if (plat::WaitProcess(pid, RealMs(ms), exitCode) == plat::kWaitObject0)
        return true;
    ADD_FAILURE() << "child process " << pid << " still runs after " << ms << " ms: killed";
    Kill(pid);
    // The second wait lets the killed child end and fills exitCode, but FinishChild still returns
    // false.
    plat::WaitProcess(pid, RealMs(ms), exitCode);
    return false;
}

}  // namespace testsupport
