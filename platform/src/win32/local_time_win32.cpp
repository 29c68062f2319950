// Local time and the ids of the process and thread.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <ctime>

#include "platform/thread.h"

namespace plat {

bool LocalTime(std::time_t t, std::tm* out) {
    return out && ::localtime_s(out, &t) == 0;
}

SystemTime GetLocalTime() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    SystemTime st;
    st.wYear = now.wYear;
    st.wMonth = now.wMonth;
    st.wDayOfWeek = now.wDayOfWeek;
    st.wDay = now.wDay;
    st.wHour = now.wHour;
    st.wMinute = now.wMinute;
    st.wSecond = now.wSecond;
    st.wMilliseconds = now.wMilliseconds;
    return st;
}

DWORD CurrentPid() {
    return ::GetCurrentProcessId();
}

DWORD CurrentTid() {
    return ::GetCurrentThreadId();
}

}  // namespace plat
