// Local time and the ids of the process and thread, from the C library and the kernel.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/thread.h"

namespace plat {

// False for a null out or when localtime_r fails; the time is taken by value so that its address
// can be passed.
bool LocalTime(std::time_t t, std::tm* out) {
    return out && localtime_r(&t, out) != nullptr;
}

SystemTime GetLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // The fraction of the second is the time since the epoch less its whole seconds, so 12.345 s
    // gives 345.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        now.time_since_epoch() - std::chrono::seconds(secs))
                        .count();
    SystemTime st;
    std::tm tm{};
    // On failure the caller gets a default-built SystemTime.
    if (!LocalTime(secs, &tm))
        return st;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ms >= 0 && ms < 1000 ? ms : 0);
    return st;
}

DWORD CurrentPid() {
    return static_cast<DWORD>(::getpid());
}

DWORD CurrentTid() {
    // The kernel's thread id, not pthread_self; for the main thread it equals the process id.
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

}  // namespace plat
