// Crash handling on signals. The handler and the filter-safe functions use only
// async-signal-safe system calls and memory prepared before any crash.
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash.h"
#include "platform/fs.h"
#include "platform/text.h"

extern char** environ;

namespace plat::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kAltStackSize = 64 * 1024;
// How soon a handler other code set is replaced: within a tenth of a second while libraries
// may still be setting up (the first seconds of the watch, and after a handler was put back),
// within a second later on, when a check that wakes ten times a second would be most of an
// idle program's work.
constexpr int kHandlerCheckMs = 100;
constexpr int kQuietCheckMs = 1000;
constexpr int kBusySpanMs = 5000;

struct Installed {
    CrashFilter filter = nullptr;
    long utcOffset = 0;  // seconds east of UTC at install
    struct sigaction previous[kSignalCount] = {};
    // The last handler another component set over ours (written by the watch only).
    struct sigaction replacedBy[kSignalCount] = {};
    bool replaced[kSignalCount] = {};
    stack_t previousStack = {};
    bool stackReplaced = false;
};

Installed g_installed;

// Puts the handler back when other code replaced it, as the hooked system function keeps the
// filter on Windows. Runs from InstallCrashFilter to RemoveCrashFilter.
class HandlerWatch {
public:
    HandlerWatch() = default;
    ~HandlerWatch() { Stop(); }  // a process that ends without removing the filter
    HandlerWatch(const HandlerWatch&) = delete;
    HandlerWatch& operator=(const HandlerWatch&) = delete;

    // With `checkFirst` the handlers are checked as soon as the thread runs.
    void Start(bool checkFirst);
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

private:
    void Run(bool checkFirst);

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

HandlerWatch g_watch;
std::atomic<bool> g_active{false};
std::atomic<long> g_crashingTid{0};
alignas(16) char g_altStack[kAltStackSize];

// The reporter's argument vector, prepared outside the filter. The last slot before the
// terminating null is left for the filter's argument. A replaced vector is kept (never
// freed) so that a filter running at that moment still reads a whole one.
struct Reporter {
    std::string program;
    std::vector<std::string> args;
    std::vector<char*> argv;  // args..., <last argument>, nullptr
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

DWORD FromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return 2;
        case EACCES:
        case EPERM:
            return 5;
        case EEXIST:
            return 183;
        case ENOEXEC:
            return 193;
        case ENOMEM:
            return 8;
        default:
            return 31;  // ERROR_GEN_FAILURE
    }
}

const char* SignalName(DWORD sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// The pointers of the machine context: where the crash happened, never data.
void AddPointers(CrashText& text, const void* context) {
    if (!context)
        return;
#if defined(__x86_64__)
    const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    text.Add("pointers: rip=").Hex(static_cast<unsigned long long>(r[REG_RIP]));
    text.Add(" rsp=").Hex(static_cast<unsigned long long>(r[REG_RSP]));
    text.Add(" rbp=").Hex(static_cast<unsigned long long>(r[REG_RBP])).Add("\n");
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    text.Add("pointers: pc=").Hex(uc->uc_mcontext.pc);
    text.Add(" sp=").Hex(uc->uc_mcontext.sp).Add("\n");
#endif
}

void CopyInto(CrashFile file, const char* path) {
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteCrashFile(file, buffer, static_cast<size_t>(n));
    }
    ::close(in);
}

void OnSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const long tid = static_cast<long>(::syscall(SYS_gettid));
    long expected = 0;
    if (!g_crashingTid.compare_exchange_strong(expected, tid)) {
        if (expected == tid)
            ::_exit(128 + sig);  // a crash inside the filter
        while (true)
            ::pause();  // another thread's filter ends the process
    }

    CrashRecord record;
    record.code = static_cast<DWORD>(sig);
    record.processId = static_cast<DWORD>(::getpid());
    record.threadId = static_cast<DWORD>(tid);
    record.raised = info == nullptr || info->si_code <= 0;
    record.address = info && !record.raised ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
    record.context = context;
    if (const CrashFilter filter = g_installed.filter)
        filter(record);

    // End with the default action: a fault repeats when the handler returns, a raised
    // signal is delivered again once it has returned.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    if (record.raised)
        ::raise(sig);
    errno = savedErrno;
}

void InstallHandler(int sig, struct sigaction* previous) {
    struct sigaction action = {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&action.sa_mask);
    ::sigaction(sig, &action, previous);
}

bool IsOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnSignal;
}

// Puts the handler back for each signal whose handler other code replaced; keeps what it
// replaced for RemoveCrashFilter. True when it put one back.
bool RestoreHandlers() {
    bool restored = false;
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_crashingTid != 0)
            return restored;  // a crash is ending the process by the default action
        struct sigaction now = {};
        if (::sigaction(kSignals[i], nullptr, &now) != 0 || IsOurs(now))
            continue;
        g_installed.replacedBy[i] = now;
        g_installed.replaced[i] = true;
        InstallHandler(kSignals[i], nullptr);
        restored = true;
    }
    return restored;
}

void HandlerWatch::Start(bool checkFirst) {
    m_stop = false;
    m_thread = std::thread([this, checkFirst] { Run(checkFirst); });
}

void HandlerWatch::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HandlerWatch::Run(bool checkFirst) {
    using Clock = std::chrono::steady_clock;
    ::pthread_setname_np(::pthread_self(), "crash watch");
    std::unique_lock<std::mutex> hold(m_lock);
    if (checkFirst && !m_stop)
        RestoreHandlers();
    Clock::time_point busyUntil = Clock::now() + std::chrono::milliseconds(kBusySpanMs);
    for (;;) {
        const int every = Clock::now() < busyUntil ? kHandlerCheckMs : kQuietCheckMs;
        if (m_wake.wait_for(hold, std::chrono::milliseconds(every), [this] { return m_stop; }))
            return;
        if (RestoreHandlers())
            busyUntil = Clock::now() + std::chrono::milliseconds(kBusySpanMs);
    }
}

// The forked child of the filter: starts the reporter, or writes why it could not to the pipe
// and ends. The fork copied only the crashing thread, and any lock another thread held at that
// moment (the allocator's, a sanitizer runtime's) stays held for good, so the child makes raw
// system calls only: no library wrapper a sanitizer intercepts, no call marked as not
// returning (a sanitizer runs its own code before those).
void RunReporter(const char* program, char** argv, int reportFd) {
    unsigned long none = 0;  // the filter runs with every signal blocked
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(none));
    // No descriptor of ours reaches the reporter.
    ::syscall(SYS_close_range, 3U, ~0U, static_cast<unsigned>(CLOSE_RANGE_CLOEXEC));
    const long result = ::syscall(SYS_execve, program, argv, environ);
    const int error = result < 0 ? errno : ENOEXEC;
    ::syscall(SYS_write, reportFd, &error, sizeof(error));
    while (true)
        ::syscall(SYS_exit_group, 127);
}

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, int* year, int* month, int* day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

}  // namespace

DWORD InstallCrashFilter(CrashFilter filter, bool watchLater) {
    bool expected = false;
    if (!g_active.compare_exchange_strong(expected, true))
        return 183;
    g_crashingTid = 0;
    g_installed.filter = filter;
    std::tm local = {};
    g_installed.utcOffset = LocalTime(std::time(nullptr), &local) ? local.tm_gmtoff : 0;

    // The first backtrace loads the unwinder; do it now, not in the filter.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    g_installed.stackReplaced = ::sigaltstack(&stack, &g_installed.previousStack) == 0;

    for (int i = 0; i < kSignalCount; ++i) {
        g_installed.replaced[i] = false;
        InstallHandler(kSignals[i], &g_installed.previous[i]);
    }
    if (!watchLater)
        g_watch.Start(false);
    return 0;
}

void StartCrashFilterWatch() {
    if (g_active && !g_watch.IsRunning())
        g_watch.Start(true);
}

void RemoveCrashFilter() {
    if (!g_active)
        return;
    g_watch.Stop();
    // What other code set over the handler stays theirs; else what was there before.
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i],
                    g_installed.replaced[i] ? &g_installed.replacedBy[i] : &g_installed.previous[i],
                    nullptr);
    }
    if (g_installed.stackReplaced)
        ::sigaltstack(&g_installed.previousStack, nullptr);
    g_installed.filter = nullptr;
    g_active = false;
}

DWORD CreateCrashDirectory(const char* path) {
    if (::mkdir(path, 0755) == 0)
        return 0;
    return FromErrno(errno);
}

DWORD CreateCrashFile(const char* path, CrashFile* file) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    *file = fd;
    return fd >= 0 ? 0 : FromErrno(errno);
}

DWORD WriteCrashFile(CrashFile file, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(file), at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? FromErrno(errno) : 112;  // ERROR_DISK_FULL
        at += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

void CloseCrashFile(CrashFile file) {
    if (file >= 0)
        ::close(static_cast<int>(file));
}

DWORD WriteCrashDump(CrashFile file, const CrashRecord& record) {
    char buffer[512];
    CrashText head(buffer, sizeof(buffer));
    head.Add("process: ").Number(record.processId);
    head.Add("\nthread: ").Number(record.threadId);
    head.Add("\nsignal: ").Number(record.code).Add(" ").Add(SignalName(record.code));
    head.Add(record.raised ? " (raised)" : "");
    head.Add("\naddress: ").Hex(record.address).Add("\n");
    AddPointers(head, record.context);
    if (const DWORD error = WriteCrashFile(file, head.c_str(), head.length()))
        return error;

    static const char kStack[] = "backtrace:\n";
    WriteCrashFile(file, kStack, sizeof(kStack) - 1);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, static_cast<int>(file));

    static const char kMaps[] = "maps:\n";
    WriteCrashFile(file, kMaps, sizeof(kMaps) - 1);
    CopyInto(file, "/proc/self/maps");
    return 0;
}

SystemTime CrashLocalTime() {
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + g_installed.utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    SystemTime time;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    time.wHour = static_cast<WORD>(seconds / 3600);
    time.wMinute = static_cast<WORD>(seconds / 60 % 60);
    time.wSecond = static_cast<WORD>(seconds % 60);
    time.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
    return time;
}

// Not under AddressSanitizer: the compiler takes RunReporter for a call that never returns,
// and before such a call the sanitizer runs code of its own, in the forked child too, where it
// waits for a lock of its allocator that another thread of the parent held at the fork.
__attribute__((no_sanitize("address"))) DWORD StartCrashReporter(const char* lastArgument,
                                                                 DWORD* pid) {
    Reporter* reporter = g_reporter.load();
    if (!reporter)
        return 2;
    char** argv = reporter->argv.data();
    argv[reporter->args.size()] = const_cast<char*>(lastArgument ? lastArgument : "");

    // The child tells an exec failure through a pipe that closes on a successful exec.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return FromErrno(errno);
    const pid_t child = ::_Fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return FromErrno(error);
    }
    if (child == 0)
        RunReporter(reporter->program.c_str(), argv, report[1]);  // never returns
    ::close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof(error))) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return FromErrno(error);
    }
    if (pid)
        *pid = static_cast<DWORD>(child);
    return 0;
}

DWORD SetCrashReporter(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::unique_ptr<Reporter> reporter;
    if (!args.empty()) {
        if (program.empty())
            return 87;
        reporter = std::make_unique<Reporter>();
        reporter->program = fs::Path(program).native();
        for (const std::wstring& arg : args)
            reporter->args.push_back(WideToUtf8(arg));
        for (std::string& arg : reporter->args)
            reporter->argv.push_back(arg.data());
        reporter->argv.push_back(nullptr);  // the filter's argument
        reporter->argv.push_back(nullptr);
    }
    std::lock_guard<std::mutex> hold(ReporterLock());
    g_reporter = reporter.get();
    if (reporter)
        Reporters().push_back(std::move(reporter));
    return 0;
}

}  // namespace plat::crash
