// The crash guard: when the process takes a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, the last also for an exception nothing catches), it writes a dump file into the
// program's "log" folder, named v<version>-YYYYMMDD-hhmmss-<process id>-<thread id>.dmp, and
// lets the process end with that signal.
//
// A crashed process cannot safely log or send anything (its heap and locks may be broken), so
// the signal handler only writes the dump and a marker "<dump>.pending" next to it, with
// system calls alone. The log line and the error report (code 10, the dump's file name as
// message, an empty memo) follow at the next start, from ReportPendingCrashes, through the
// hook the error reporter registers.
//
//   CCrashGuard guard;                          // first thing in the program's entry
//   ...
//   SetCrashReportHook(send);                   // by the error reporter
//   ReportPendingCrashes();                     // once the log is open and reports can go
#pragma once

#include <functional>

#include "kit/sstring.h"

// The error code of a crash report.
constexpr int kCrashErrorCode = 10;

class CCrashGuard {
public:
    // Installs the handlers (and an alternate signal stack for this thread, so a stack
    // overflow is caught here too). While one guard is installed, another does nothing.
    CCrashGuard();
    // Puts back the handlers and the signal stack that were there before.
    ~CCrashGuard();
    CCrashGuard(const CCrashGuard&) = delete;
    CCrashGuard& operator=(const CCrashGuard&) = delete;

    bool IsInstalled() const { return m_installed; }

private:
    bool m_installed = false;
};

// Sends one error report: (code, message, memo). True when it reached the service.
using CrashReportHook =
    std::function<bool(int code, const SOUI::SStringW& message, const SOUI::SStringW& memo)>;

// Registers how crash reports are sent; an empty function removes the hook.
void SetCrashReportHook(CrashReportHook hook);

// For every crash recorded in the program's "log" folder and not reported yet, oldest name
// first: logs the dump's file name (g_logger, Fatal) and reports it through the hook with
// kCrashErrorCode, that name and an empty memo. A crash whose report was sent is not reported
// again; one whose report failed stays for the next call. Without a hook nothing is done.
// Returns the number of reports sent.
int ReportPendingCrashes();
