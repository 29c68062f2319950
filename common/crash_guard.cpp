// The signal side of the crash guard. Everything the handler needs is prepared at install;
// the handler itself uses only async-signal-safe calls and no memory allocation.
#include "common/crash_guard.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "common/app_version.h"
#include "common/crash_guard_files.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kPathRoom = 4096;
constexpr size_t kAltStackSize = 64 * 1024;

// Prepared at install, read by the handler.
struct CrashSetup {
    char folder[kPathRoom] = {};  // the log folder, with its trailing '/'
    char version[32] = {};
    long utcOffset = 0;  // seconds east of UTC at install
    struct sigaction previous[kSignalCount] = {};
    stack_t previousStack = {};
    bool stackReplaced = false;
};

CrashSetup g_setup;
std::atomic<bool> g_installed{false};
std::atomic<long> g_crashingTid{0};
alignas(16) char g_altStack[kAltStackSize];

// --- Text building without allocation ---------------------------------------------------

class Text {
public:
    Text(char* buffer, size_t room) : m_buffer(buffer), m_room(room) { m_buffer[0] = '\0'; }

    Text& Add(const char* text) {
        while (*text && m_length + 1 < m_room)
            m_buffer[m_length++] = *text++;
        m_buffer[m_length] = '\0';
        return *this;
    }
    Text& Number(unsigned long long value, int width = 0) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        while (count < width)
            digits[count++] = '0';
        char out[24];
        for (int i = 0; i < count; ++i)
            out[i] = digits[count - 1 - i];
        out[count] = '\0';
        return Add(out);
    }
    Text& Hex(unsigned long long value) {
        char out[19] = "0x";
        for (int i = 0; i < 16; ++i)
            out[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
        out[18] = '\0';
        return Add(out);
    }

    const char* c_str() const { return m_buffer; }
    size_t length() const { return m_length; }
    bool full() const { return m_length + 1 >= m_room; }

private:
    char* m_buffer;
    size_t m_room;
    size_t m_length = 0;
};

void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void WriteText(int fd, const Text& text) {
    WriteAll(fd, text.c_str(), text.length());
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

const char* SignalName(int sig) {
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

void WriteRegisters(int fd, const void* context) {
    if (!context)
        return;
    char buffer[512];
    Text text(buffer, sizeof(buffer));
#if defined(__x86_64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    const greg_t* r = uc->uc_mcontext.gregs;
    text.Add("registers: rip=").Hex(static_cast<unsigned long long>(r[REG_RIP]));
    text.Add(" rsp=").Hex(static_cast<unsigned long long>(r[REG_RSP]));
    text.Add(" rbp=").Hex(static_cast<unsigned long long>(r[REG_RBP]));
    text.Add(" rax=").Hex(static_cast<unsigned long long>(r[REG_RAX]));
    text.Add(" rdi=").Hex(static_cast<unsigned long long>(r[REG_RDI]));
    text.Add(" rsi=").Hex(static_cast<unsigned long long>(r[REG_RSI]));
    text.Add("\n");
#elif defined(__aarch64__)
    const auto* uc = static_cast<const ucontext_t*>(context);
    text.Add("registers: pc=").Hex(uc->uc_mcontext.pc);
    text.Add(" sp=").Hex(uc->uc_mcontext.sp);
    text.Add("\n");
#endif
    WriteText(fd, text);
}

void CopyFile(int fd, const char* path) {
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
        WriteAll(fd, buffer, static_cast<size_t>(n));
    }
    ::close(in);
}

void WriteDump(int fd, int sig, const siginfo_t* info, const void* context, long pid, long tid,
               const Text& stamp) {
    char buffer[1024];
    Text head(buffer, sizeof(buffer));
    head.Add("BRIMLA CRASH DUMP\nversion: ").Add(g_setup.version);
    head.Add("\ntime: ").Add(stamp.c_str());
    head.Add("\nprocess: ").Number(static_cast<unsigned long long>(pid));
    head.Add("\nthread: ").Number(static_cast<unsigned long long>(tid));
    head.Add("\nsignal: ").Number(static_cast<unsigned long long>(sig)).Add(" ");
    head.Add(SignalName(sig));
    if (info) {
        head.Add("\ncode: ").Number(static_cast<unsigned long long>(info->si_code & 0xFFFF));
        head.Add("\naddress: ").Hex(reinterpret_cast<uintptr_t>(info->si_addr));
    }
    head.Add("\n");
    WriteText(fd, head);
    WriteRegisters(fd, context);

    static const char kStack[] = "backtrace:\n";
    WriteAll(fd, kStack, sizeof(kStack) - 1);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);

    static const char kMaps[] = "maps:\n";
    WriteAll(fd, kMaps, sizeof(kMaps) - 1);
    CopyFile(fd, "/proc/self/maps");
}

// The handler (the top-level exception filter's role).
void CrashDumpFilter(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    const long tid = static_cast<long>(::syscall(SYS_gettid));
    long expected = 0;
    if (!g_crashingTid.compare_exchange_strong(expected, tid)) {
        if (expected == tid) {
            // A fault inside the handler: end at once.
            ::_exit(128 + sig);
        }
        // Another thread is writing its dump and ends the process; wait for that.
        while (true)
            ::pause();
    }

    const long pid = static_cast<long>(::getpid());
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long local = static_cast<long long>(now.tv_sec) + g_setup.utcOffset;
    long long days = local / 86400;
    long long seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);

    char stampBuffer[32];
    Text stamp(stampBuffer, sizeof(stampBuffer));
    stamp.Number(static_cast<unsigned>(year), 4).Number(static_cast<unsigned>(month), 2);
    stamp.Number(static_cast<unsigned>(day), 2).Add("-").Number(static_cast<unsigned>(hour), 2);
    stamp.Number(static_cast<unsigned>(minute), 2).Number(static_cast<unsigned>(second), 2);

    char pathBuffer[kPathRoom + 128];
    Text path(pathBuffer, sizeof(pathBuffer));
    path.Add(g_setup.folder).Add("v").Add(g_setup.version).Add("-").Add(stamp.c_str());
    path.Add("-").Number(static_cast<unsigned long long>(pid));
    path.Add("-").Number(static_cast<unsigned long long>(tid)).Add(crashfiles::kDumpSuffix);

    if (!path.full()) {
        ::mkdir(g_setup.folder, 0755);  // an existing folder is fine
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            WriteDump(fd, sig, info, context, pid, tid, stamp);
            ::close(fd);
            // The record the next start reports from.
            char markerBuffer[kPathRoom + 160];
            Text marker(markerBuffer, sizeof(markerBuffer));
            marker.Add(path.c_str()).Add(crashfiles::kPendingSuffix);
            const int mfd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (mfd >= 0)
                ::close(mfd);
        }
    }

    // End with the signal's default action: a fault repeats when the handler returns, a
    // raised signal is delivered once the handler has returned.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    if (info == nullptr || info->si_code <= 0)
        ::raise(sig);
    errno = savedErrno;
}

void CopyText(char* out, size_t room, const std::string& text) {
    const size_t n = text.size() < room - 1 ? text.size() : room - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

CCrashGuard::CCrashGuard() {
    bool expected = false;
    if (!g_installed.compare_exchange_strong(expected, true))
        return;
    m_installed = true;
    g_crashingTid = 0;

    const std::wstring folder = std::wstring(plat::fs::ExeDir()) + L"log/";
    CopyText(g_setup.folder, sizeof(g_setup.folder), plat::fs::Path(folder).native());
    CopyText(g_setup.version, sizeof(g_setup.version), GetAppVersionResource().text);
    std::tm local = {};
    g_setup.utcOffset = plat::LocalTime(std::time(nullptr), &local) ? local.tm_gmtoff : 0;

    // The first backtrace loads the unwinder; do it now, not in the handler.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    g_setup.stackReplaced = ::sigaltstack(&stack, &g_setup.previousStack) == 0;

    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action = {};
        action.sa_sigaction = CrashDumpFilter;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigfillset(&action.sa_mask);
        ::sigaction(kSignals[i], &action, &g_setup.previous[i]);
    }
}

CCrashGuard::~CCrashGuard() {
    if (!m_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_setup.previous[i], nullptr);
    if (g_setup.stackReplaced)
        ::sigaltstack(&g_setup.previousStack, nullptr);
    g_installed = false;
}
