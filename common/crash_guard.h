// The crash guard: when the process takes a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, the last also for an exception nothing catches), it writes a dump file into the
// program's "log" folder, named v<version>-YYYYMMDD-hhmmss-<process id>-<thread id>.dmp, and
// lets the process end with that signal.
//
// A crashed process cannot safely log or send anything (its heap and locks may be broken), so
// the handler only writes the dump and a marker "<dump>.pending" next to it, then starts the
// crash reporter when one is set: this program again, as a separate process, with the
// argument vector given to SetCrashReporter followed by the dump's full path. The reporter
// shows the crash message and calls ReportCrashNow, which logs the dump's name and sends the
// error report (code 10, the dump's file name as message, an empty memo) at once. A report
// that was not sent (no reporter, it failed, or the reporter died while sending) goes out at
// the next start, from ReportPendingCrashes. Either way the hook the error reporter registers
// sends it.
//
// The dump holds the crash's code and address, the call stack and the module map: no memory
// contents, so no password or token.
//
//   CCrashGuard guard;                          // first thing in the program's entry
//   SetCrashReporter({L"Brimla", L"crash"});    // normal run: the reporter's arguments
//   ...
//   SetCrashReportHook(send);                   // by the error reporter
//   ReportPendingCrashes();                     // once the log is open and reports can go
//
//   // The reporter's run ("Brimla crash <dump path>"): no SetCrashReporter, so a crash of
//   // the reporter itself leaves only its dump; show the message, then
//   ReportCrashNow(dumpPath);
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/sstring.h"

// The error code of a crash report.
constexpr int kCrashErrorCode = 10;

class CCrashGuard {
public:
    // Installs the handlers (and an alternate signal stack for this thread, so a stack
    // overflow is caught here too). While one guard is installed, another does nothing.
    // With `watchLater` the thread that puts back a handler other code set over the guard's
    // waits for StartWatch, so the program can set itself up before it has a second thread.
    explicit CCrashGuard(bool watchLater = false);
    // Puts back the handlers and the signal stack that were there before.
    ~CCrashGuard();
    CCrashGuard(const CCrashGuard&) = delete;
    CCrashGuard& operator=(const CCrashGuard&) = delete;

    bool IsInstalled() const { return m_installed; }
    // Starts the held-back watch; it checks the handlers at once.
    void StartWatch();

private:
    bool m_installed = false;
};

// Sets the crash reporter: at a crash the handler starts this program (plat::fs::ExePath())
// with `args` as its whole argument vector (argv[0] included, as plat::StartProcess takes
// it) followed by the dump's full path, e.g. {L"Brimla", L"crash"} gives the command line
// "Brimla crash /opt/brimla/log/v1.0.3.0-20260101-101010-42-43.dmp". Everything is prepared
// here; the handler allocates nothing. An empty vector removes the reporter. Call it before
// any crash; it may be called before or after the guard is made.
void SetCrashReporter(const std::vector<std::wstring>& args);

// Sends one error report: (code, message, memo). True when it reached the service.
using CrashReportHook =
    std::function<bool(int code, const SOUI::SStringW& message, const SOUI::SStringW& memo)>;

// Registers how crash reports are sent; an empty function removes the hook.
void SetCrashReportHook(CrashReportHook hook);

// For every crash recorded in the program's "log" folder and not reported yet (one whose
// reporter died while sending it included; one a reporter sends right now is left to it),
// oldest name first: logs the dump's file name (g_logger, Fatal) and reports it through the hook
// with kCrashErrorCode, that name and an empty memo. A crash whose report was sent is not reported
// again; one whose report failed stays for the next call. Without a hook nothing is done.
// Returns the number of reports sent.
int ReportPendingCrashes();

// For the crash reporter's run: reports the crash of the dump at `dumpPath` at once, as
// ReportPendingCrashes reports one (log line, report through the hook, marker removed when
// sent). Only a dump of this program's "log" folder whose crash is not reported yet is taken
// (the file name of `dumpPath` is looked up there; its folder part is not used). True when
// the report reached the service; otherwise the crash stays for the next start.
bool ReportCrashNow(const std::wstring& dumpPath);

// A thread whose work ended by an exception (its text; "" when it has none): logs it and
// reports it at once through the hook, with kCrashErrorCode and the text "线程异常：" followed
// by the exception's. Nothing else happens: the process goes on. While a guard is installed,
// every thread of the platform layer tells this of an exception its function lets out.
void ReportThreadFailure(const char* what);
