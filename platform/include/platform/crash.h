// Crash handling: the top-level exception filter role (SetUnhandledExceptionFilter,
// MiniDumpWriteDump). Here a crash is a fatal signal: SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT (the last also for a C++ exception nothing catches).
//
// The filter runs on the crashing thread while the process may be broken (heap, locks), so
// inside it only the functions marked "filter-safe" below may be called: they allocate
// nothing, take no lock and use only async-signal-safe system calls. Everything they need is
// prepared outside the filter (InstallCrashFilter, SetCrashReporter).
//
// Paths here are in the file-system form (fs::Path::native()). Results are Win32 error
// numbers (0 = success).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "platform/types.h"

namespace plat::crash {

// What the filter learns of a crash (the EXCEPTION_POINTERS role).
struct CrashRecord {
    DWORD code = 0;  // the signal number
    DWORD processId = 0;
    DWORD threadId = 0;             // the crashing thread, which runs the filter
    uintptr_t address = 0;          // the faulting address (0 when the program raised the signal)
    bool raised = false;            // sent by the program itself (abort, raise), not a fault
    const void* context = nullptr;  // the machine context at the crash
};

using CrashFilter = void (*)(const CrashRecord& record);

// Installs `filter` for the fatal signals, with an alternate signal stack for the calling
// thread (so a stack overflow there still reaches it). After the filter has returned the
// process ends by the signal's default action. A crash of another thread while the filter
// runs waits for that end; a crash inside the filter ends the process at once. Returns 0, or
// 183 while a filter is already installed.
//
// A handler that other code installs later for one of these signals does not stop the
// filter: it is noticed and the filter's handler put back, within a tenth of a second during
// the check's first five seconds and the five seconds after it last put one back, within a
// second otherwise, so that an idle program is not woken ten times a second (the
// Windows backend hooks the system's UnhandledExceptionFilter, so a top-level filter set
// later is never reached, and sets the error mode SEM_NOOPENFILEERRORBOX |
// SEM_NOGPFAULTERRORBOX).
//
// The check runs on a thread of its own. With `watchLater` that thread waits for
// StartCrashFilterWatch, which checks at once and then as always: for a start that makes no
// thread until its set-up is done (once a second thread exists the C library locks every
// stream call, which slows the reading of large files through getc). The filter itself is
// installed at once either way.
DWORD InstallCrashFilter(CrashFilter filter, bool watchLater = false);
// Starts the held-back check of an installed filter; does nothing when it runs already or
// no filter is installed (and on Windows, where nothing needs the check).
void StartCrashFilterWatch();
// Puts back the handlers and the signal stack that InstallCrashFilter replaced (a handler
// other code set meanwhile is left in place), and removes the hook. The error mode stays.
void RemoveCrashFilter();

// --- Filter-safe ------------------------------------------------------------------------

using CrashFile = intptr_t;  // a descriptor here, a HANDLE on Windows
constexpr CrashFile kNoCrashFile = -1;

// One folder (CreateDirectoryA role): 0, or 183 when it exists.
DWORD CreateCrashDirectory(const char* path);
// Creates or empties a file for writing, readable by the owner only (CREATE_ALWAYS).
DWORD CreateCrashFile(const char* path, CrashFile* file);
DWORD WriteCrashFile(CrashFile file, const void* data, size_t size);
void CloseCrashFile(CrashFile file);
// Writes the dump of the crash into the file (MiniDumpWriteDump role), in this layer's own
// text form: the code and faulting address, the instruction, stack and frame pointers, the
// crashing thread's call stack and the map of loaded modules. No memory contents and no data
// registers are written, so no data of the program (passwords, tokens) reaches the file.
DWORD WriteCrashDump(CrashFile file, const CrashRecord& record);
// Text built in the caller's buffer without allocating; what does not fit is cut off.
class CrashText {
public:
    CrashText(char* buffer, size_t room);
    CrashText& Add(const char* text);
    // Decimal digits, with leading zeros up to `width`.
    CrashText& Number(unsigned long long value, int width = 0);
    // "0x" and 16 hexadecimal digits.
    CrashText& Hex(unsigned long long value);

    const char* c_str() const { return m_buffer; }
    size_t length() const { return m_length; }
    // True when the text filled the buffer (and may have been cut).
    bool full() const { return m_length + 1 >= m_room; }

private:
    char* m_buffer;
    size_t m_room;
    size_t m_length = 0;
};

// The local time (GetLocalTime role), with the time-zone offset taken when the filter was
// installed.
SystemTime CrashLocalTime();

// Starts the reporter prepared by SetCrashReporter, with `lastArgument` appended to its
// argument vector, as a separate process that outlives this one. 0 with its id in *pid (may
// be null); 2 when no reporter is set; the Win32 error of the start otherwise (2 missing
// program, 5 not executable).
DWORD StartCrashReporter(const char* lastArgument, DWORD* pid);

// --- Outside the filter ---------------------------------------------------------------

// Prepares the program a filter may start at a crash: `program` (a path, never searched)
// with `args` as its whole argument vector (argv[0] included, as StartProcess takes it),
// followed by the filter's last argument. An empty `args` removes the reporter. Returns 0,
// or 87 for an empty program with arguments.
DWORD SetCrashReporter(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace plat::crash
