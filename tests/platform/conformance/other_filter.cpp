/*
 * Installs a crash handler for another component that ends the process with a stored exit code: an
 * unhandled-exception filter on Windows, a SIGSEGV handler elsewhere. The code is stored in
 * g_exitCode before the handler goes in, because the handler reads it when it runs. On POSIX the
 * call can then poll until some other handler replaces this one.
 */
#include "tests/platform/conformance/other_filter.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace conformance {
namespace {

int g_exitCode = 0;

#ifdef _WIN32
LONG WINAPI OtherFilter(EXCEPTION_POINTERS*) {
    ::ExitProcess(static_cast<UINT>(g_exitCode));
    // Not reached, since ExitProcess does not return; the filter's signature still needs a value.
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
void OtherHandler(int) {
    ::_exit(g_exitCode);
}
#endif

}  // namespace

bool InstallOtherTopLevelFilter(int exitCode, bool waitForCrashFilter) {
    g_exitCode = exitCode;
#ifdef _WIN32
    (void)waitForCrashFilter;
    ::SetUnhandledExceptionFilter(OtherFilter);
    return true;
#else
    struct sigaction other = {};
    other.sa_handler = OtherHandler;
    sigemptyset(&other.sa_mask);
    if (::sigaction(SIGSEGV, &other, nullptr) != 0)
        return false;
    if (!waitForCrashFilter)
        return true;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        struct sigaction now = {};
        ::sigaction(SIGSEGV, nullptr, &now);
        // A handler other than ours means someone installed theirs over it; at 10 ms per poll, the
        // 30 s limit allows about 3000 checks.
        if (now.sa_handler != OtherHandler)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
#endif
}

}  // namespace conformance
