/*
 * Returns the calling thread's combined kernel and user processor time in milliseconds, from
 * GetThreadTimes on Windows and from getrusage with RUSAGE_THREAD elsewhere.
 */
#include "support/thread_cpu.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace testsupport {

double ThreadCpuMs() {
#ifdef _WIN32
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& t) {  // 100 ns
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts 100 ns ticks, so 10000 ticks make a millisecond; for example, 25000 ticks
    // give 2.5.
    return (ticks(kernel) + ticks(user)) / 10000.0;
#else
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
           usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
#endif
}

}  // namespace testsupport
