// Crash handling through the top-level exception filter (SetUnhandledExceptionFilter), with
// SIGABRT (abort, a C++ exception nothing catches) led to the same filter. The system's
// UnhandledExceptionFilter, which runs the top-level filter, is hooked to run this one, so a
// filter that other code sets later does not stop the dump. The filter-safe functions
// allocate nothing: they convert paths into stack buffers and call Win32 directly.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <psapi.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/crash.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/src/win32/entry_hook_win32.h"

namespace plat::crash {
namespace {

struct Installed {
    CrashFilter filter = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
    void (*previousAbort)(int) = nullptr;
};

Installed g_installed;
win32::EntryHook g_systemFilterHook;
std::atomic<bool> g_active{false};
std::atomic<DWORD> g_crashingTid{0};

// The reporter's command line, prepared outside the filter, with room for the last argument.
// A replaced one is kept (never freed) so that a filter running at that moment reads a whole.
struct Reporter {
    std::wstring program;
    std::wstring line;
    std::vector<wchar_t> buffer;
};

std::atomic<Reporter*> g_reporter{nullptr};

std::mutex& ReporterLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<Reporter>>& Reporters() {
    static std::vector<std::unique_ptr<Reporter>> kept;
    return kept;
}

constexpr int kPathRoom = 1024;

// UTF-8 path to a wide one in the caller's buffer; false when it does not fit.
bool WidePath(const char* path, wchar_t (&out)[kPathRoom]) {
    return ::MultiByteToWideChar(CP_UTF8, 0, path, -1, out, kPathRoom) > 0;
}

// Runs the filter once for the process; a second crash waits for the first to end it.
void RunFilter(CrashRecord& record) {
    const DWORD tid = ::GetCurrentThreadId();
    DWORD expected = 0;
    if (!g_crashingTid.compare_exchange_strong(expected, tid)) {
        if (expected == tid)
            ::TerminateProcess(::GetCurrentProcess(), record.code);  // a crash in the filter
        for (;;)
            ::Sleep(INFINITE);
    }
    record.processId = ::GetCurrentProcessId();
    record.threadId = tid;
    if (const CrashFilter filter = g_installed.filter)
        filter(record);
}

::LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
    CrashRecord record;
    record.code = pointers->ExceptionRecord->ExceptionCode;
    // For an access violation the faulting address is the data address it touched, as a
    // fault signal gives it; ExceptionAddress is the instruction, which the context holds.
    const EXCEPTION_RECORD* e = pointers->ExceptionRecord;
    record.address = e->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && e->NumberParameters >= 2
                         ? static_cast<uintptr_t>(e->ExceptionInformation[1])
                         : reinterpret_cast<uintptr_t>(e->ExceptionAddress);
    record.context = pointers->ContextRecord;
    RunFilter(record);
    return EXCEPTION_EXECUTE_HANDLER;  // the process ends with the exception code
}

// Every call of the system's UnhandledExceptionFilter runs OnException instead, whose result
// (execute the handler) ends the process.
void HookSystemFilter() {
    // The system's own function is kernelbase's where it has one; kernel32's forwards to it.
    FARPROC system = nullptr;
    for (const wchar_t* module : {L"kernelbase.dll", L"kernel32.dll"}) {
        const HMODULE handle = ::GetModuleHandleW(module);
        system = handle ? ::GetProcAddress(handle, "UnhandledExceptionFilter") : nullptr;
        if (system)
            break;
    }
    if (system)
        g_systemFilterHook.Install(reinterpret_cast<void*>(system),
                                   reinterpret_cast<void*>(&OnException));
}

void OnAbort(int sig) {
    CrashRecord record;
    record.code = static_cast<DWORD>(sig);
    record.raised = true;
    RunFilter(record);
    ::TerminateProcess(::GetCurrentProcess(), 3);  // the code abort() ends with
}

// The pointers of the machine context: where the crash happened, never data.
void AddPointers(CrashText& text, const void* context) {
    if (!context)
        return;
#if defined(__x86_64__)
    const auto* c = static_cast<const CONTEXT*>(context);
    text.Add("pointers: rip=").Hex(c->Rip).Add(" rsp=").Hex(c->Rsp).Add(" rbp=").Hex(c->Rbp);
    text.Add("\n");
#endif
}

}  // namespace

DWORD InstallCrashFilter(CrashFilter filter, bool /*watchLater*/) {
    bool expected = false;
    if (!g_active.compare_exchange_strong(expected, true))
        return kErrorAlreadyExists;
    g_installed.filter = filter;
    g_crashingTid = 0;
    g_installed.previous = ::SetUnhandledExceptionFilter(OnException);
    ::SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    HookSystemFilter();
    g_installed.previousAbort = std::signal(SIGABRT, OnAbort);
    return 0;
}

void StartCrashFilterWatch() {}

void RemoveCrashFilter() {
    if (!g_active.exchange(false))
        return;
    g_systemFilterHook.Remove();
    ::SetUnhandledExceptionFilter(g_installed.previous);
    std::signal(SIGABRT,
                g_installed.previousAbort == SIG_ERR ? SIG_DFL : g_installed.previousAbort);
    g_installed = Installed();
}

DWORD CreateCrashDirectory(const char* path) {
    wchar_t wide[kPathRoom];
    if (!WidePath(path, wide))
        return kErrorFilenameTooLong;
    return ::CreateDirectoryW(wide, nullptr) ? 0 : ::GetLastError();
}

DWORD CreateCrashFile(const char* path, CrashFile* file) {
    *file = kNoCrashFile;
    wchar_t wide[kPathRoom];
    if (!WidePath(path, wide))
        return kErrorFilenameTooLong;
    HANDLE h = ::CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    *file = reinterpret_cast<CrashFile>(h);
    return 0;
}

DWORD WriteCrashFile(CrashFile file, const void* data, size_t size) {
    if (file == kNoCrashFile)
        return kErrorInvalidHandle;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ::DWORD written = 0;
        const auto chunk = static_cast<::DWORD>(size > 0x10000000 ? 0x10000000 : size);
        if (!::WriteFile(reinterpret_cast<HANDLE>(file), p, chunk, &written, nullptr))
            return ::GetLastError();
        p += written;
        size -= written;
    }
    return 0;
}

void CloseCrashFile(CrashFile file) {
    if (file != kNoCrashFile)
        ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

DWORD WriteCrashDump(CrashFile file, const CrashRecord& record) {
    char buffer[512];
    CrashText head(buffer, sizeof buffer);
    head.Add("process: ").Number(record.processId);
    head.Add("\nthread: ").Number(record.threadId);
    head.Add("\nexception: ").Hex(record.code).Add(record.raised ? " (raised)" : "");
    head.Add("\naddress: ").Hex(record.address).Add("\n");
    AddPointers(head, record.context);
    if (const DWORD error = WriteCrashFile(file, head.c_str(), head.length()))
        return error;

    static const char kStack[] = "backtrace:\n";
    WriteCrashFile(file, kStack, sizeof kStack - 1);
    void* frames[64];
    const USHORT count = ::RtlCaptureStackBackTrace(0, 64, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        char line[32];
        CrashText text(line, sizeof line);
        text.Hex(reinterpret_cast<uintptr_t>(frames[i])).Add("\n");
        WriteCrashFile(file, text.c_str(), text.length());
    }

    static const char kModules[] = "modules:\n";
    WriteCrashFile(file, kModules, sizeof kModules - 1);
    HMODULE modules[256];
    ::DWORD bytes = 0;
    if (::K32EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &bytes)) {
        const ::DWORD n = bytes / sizeof(HMODULE) < 256 ? bytes / sizeof(HMODULE) : 256;
        for (::DWORD i = 0; i < n; ++i) {
            char name[MAX_PATH] = {};
            ::GetModuleFileNameA(modules[i], name, MAX_PATH);
            char line[MAX_PATH + 32];
            CrashText text(line, sizeof line);
            text.Hex(reinterpret_cast<uintptr_t>(modules[i])).Add(" ").Add(name).Add("\n");
            WriteCrashFile(file, text.c_str(), text.length());
        }
    }
    return 0;
}

SystemTime CrashLocalTime() {
    return GetLocalTime();  // GetLocalTime allocates nothing and takes no lock
}

DWORD StartCrashReporter(const char* lastArgument, DWORD* pid) {
    Reporter* reporter = g_reporter.load();
    if (!reporter)
        return kErrorFileNotFound;
    // The prepared line, a blank and the argument in quotes (it carries no quote itself).
    wchar_t* out = reporter->buffer.data();
    const size_t room = reporter->buffer.size();
    size_t n = reporter->line.size();
    for (size_t i = 0; i < n; ++i)
        out[i] = reporter->line[i];
    out[n++] = L' ';
    out[n++] = L'"';
    const int added = ::MultiByteToWideChar(CP_UTF8, 0, lastArgument ? lastArgument : "", -1,
                                            out + n, static_cast<int>(room - n - 2));
    n += added > 0 ? static_cast<size_t>(added - 1) : 0;
    out[n++] = L'"';
    out[n] = L'\0';
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(reporter->program.c_str(), out, nullptr, nullptr, FALSE, DETACHED_PROCESS,
                          nullptr, nullptr, &si, &pi))
        return ::GetLastError();
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    if (pid)
        *pid = pi.dwProcessId;
    return 0;
}

DWORD SetCrashReporter(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::unique_ptr<Reporter> reporter;
    if (!args.empty()) {
        if (program.empty())
            return kErrorInvalidParameter;
        reporter = std::make_unique<Reporter>();
        reporter->program = program;
        for (auto& c : reporter->program) {
            if (c == L'/')
                c = L'\\';
        }
        reporter->line = JoinCommandLine(args);
        reporter->buffer.assign(reporter->line.size() + 4 + 32768, L'\0');
    }
    std::lock_guard<std::mutex> hold(ReporterLock());
    g_reporter = reporter.get();
    if (reporter)
        Reporters().push_back(std::move(reporter));
    return 0;
}

}  // namespace plat::crash
