// Processes: the command line, starting and waiting for programs, exit, single instance.
//
// Command line. On Windows a program gets one text, the command line, which by convention
// starts with the program's name; a starter may put anything there (a restart passes just
// "change"). Here the argument vector plays that role in both directions:
//   - CommandLine() is the process's whole argument vector, argv[0] included, joined as
//     Windows shows a command line: arguments separated by one blank, an argument quoted
//     only when it is empty or holds a blank, a tab or a quote (backslashes before a quote
//     doubled, as the Windows parser expects).
//   - StartProcess(program, args) makes `args` the child's whole argument vector, argv[0]
//     included, as lpCommandLine is the whole command line. A child started with {"change"}
//     therefore sees exactly "change"; a child started with {"/opt/app/Brimla", "change"}
//     sees "/opt/app/Brimla change", which is not a restart.
// Programs never learn their own path from argv[0]; they use /proc/self/exe (fs.h ExePath).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// The command line of this process (GetCommandLineW role), or the test override.
std::wstring CommandLine();

// Replaces what CommandLine() returns (tests); std::nullopt returns to the real one.
void SetCommandLineForTest(std::optional<std::wstring> line);

// The process's own argument vector, argv[0] included, as the system splits its command line
// (CommandLineToArgvW role); the test override of CommandLine() does not change it.
std::vector<std::wstring> CommandLineArguments();

// Joins an argument vector into a command line by the rules above.
std::wstring JoinCommandLine(const std::vector<std::wstring>& args);

using ProcessId = pid_t;

// Starts the program at `program` (a path, '\' or '/', never searched on PATH) with `args`
// as its whole argument vector ({program} when empty), inheriting environment and current
// folder. No shell is involved: every argument reaches the child as it is. Returns 0 and the
// child's id in *pid, or the Win32 error (2 for a missing program, 5 when not executable,
// 193 for an unrunnable file).
DWORD StartProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                   ProcessId* pid);

// Runs the program as StartProcess does, with its standard output and standard error going
// to one pipe that is read until the program closes it, then waits for it to end. Returns 0
// with everything it wrote in *output (its exit code in *exitCode when given), or the error
// of the start with *output empty.
DWORD RunProcessCapture(const std::wstring& program, const std::vector<std::wstring>& args,
                        std::string* output, DWORD* exitCode = nullptr);

// Waits up to `ms` scaled milliseconds for a child started by StartProcess to end.
// kWaitObject0 (and its exit code in *exitCode when given: the status it exited with, or
// 128 + the signal that ended it), kWaitTimeout while it runs, kWaitFailed when `pid` is not
// a child of this process or was already waited for.
DWORD WaitProcess(ProcessId pid, DWORD ms, DWORD* exitCode = nullptr);

// Ends the process at once with `code`, as _exit does (the status is the low 8 bits, so -1
// gives 255): no destructors and no DLL detach code run. Standard streams are flushed first.
// While a test hook is installed the hook receives the code instead and ExitNow returns.
void ExitNow(int code);
void SetExitHookForTest(std::function<void(int)> hook);  // empty function removes it

// Named-mutex role (CreateMutex + GetLastError): 0 when this process now owns the name,
// kErrorAlreadyExists (183) when another owner holds it (another process, or an earlier call
// of this one), another Win32 error when the lock file cannot be made. Ownership lasts until
// the process ends. The lock files live in <state folder>/locks when Config().simDir is set,
// else in $XDG_RUNTIME_DIR/brimla-locks, else in /tmp/brimla-locks-<uid>; every character of
// the name outside [A-Za-z0-9._-] becomes '_'. On Windows the mutex is one for the machine,
// whichever session starts it, and no other account can make it first: it lives in a private
// namespace ("Brimla\<name>") whose boundary holds the Administrators group and the high
// integrity label, so only an elevated process makes it, together with a twin
// "Global\<name>" owned by Administrators; where that namespace cannot be had (the system has
// none, as Wine; it cannot be opened; another owner made it) the name is "Global\<name>" only.
// A global name another account made first (its object's owner is neither Administrators nor
// SYSTEM, or cannot be read, or it is an object of another kind; in the simulation,
// plat::sim::names) is told to the sink below. It cannot be told from a holder: where the name
// lives in the global namespace only the call answers kErrorAlreadyExists (the lock fails
// closed); where it lives in the namespace, the global twin is passed over and the namespace's
// name decides. `anotherAccount`, when given, tells which of the two a kErrorAlreadyExists is:
// true when another account's object in the deciding place holds the name, false for an owner
// of this program's (another start) and for every other result.
DWORD SingleInstance(const std::wstring& name, bool* anotherAccount = nullptr);
// For a process started to take over from the name's owner (a restart): waits at most `ms`
// of real time (another process ends) for the owner to let the name go, then owns it. While
// it waits no other start can take the name (on Linux its claim file is held; on Windows its
// open handle keeps the mutex). 0 when this process owns the name (also when it did already),
// kErrorAlreadyExists when another owner kept it the whole time (or another claim came
// first), another Win32 error when the lock file cannot be made. ms 0: owns it only when it
// is free now. A name another account made first is judged as by SingleInstance, at once (it
// is no owner that lets the name go).
DWORD ClaimSingleInstance(const std::wstring& name, DWORD ms = 0);
// For the owner that started its successor and is about to end: makes sure the name passes
// to `successor` (a child process of this one, which calls ClaimSingleInstance) with no moment
// in which a third start could take it. On Linux it waits at most `ms` (real time) until the
// successor's claim is in: 0 then, kErrorNoData when the successor ended first, kWaitTimeout
// after the time. On Windows the successor gets a handle to the mutex (and one to its
// namespace) at once, which keeps it for the successor's life. 0 also when this process does not
// own the name.
DWORD HandOverSingleInstance(const std::wstring& name, ProcessId successor, DWORD ms);
// Gives up a name this process owns (CloseHandle of the mutex), so a program it starts next can
// own it; nothing for a name it does not own.
void ReleaseSingleInstance(const std::wstring& name);

// Where the names another account made first are told (the program's log): the name and the
// owner's SID text ("" when it could not be read), once per name and process. What was found
// before a sink is set waits for it; an empty function drops the sink.
using ForeignNameSink = std::function<void(const std::wstring& name, const std::wstring& owner)>;
void SetForeignNameSink(ForeignNameSink sink);

}  // namespace plat
