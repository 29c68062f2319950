// A component's own top-level crash filter (SetUnhandledExceptionFilter there, a signal
// handler for SIGSEGV here) that ends the process with `exitCode` and writes no dump.
#pragma once

namespace conformance {

// Installs it. With `waitForCrashFilter` the call returns here once the crash filter in force
// has put its own handler back (false when that did not happen within half a minute); there
// it returns at once.
bool InstallOtherTopLevelFilter(int exitCode, bool waitForCrashFilter);

}  // namespace conformance
