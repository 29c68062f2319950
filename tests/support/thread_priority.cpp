/*
 * Reports the calling thread's priority and compares two priorities. The comparison is reversed
 * between the platforms because a nice value grows as priority falls.
 */
#include "support/thread_priority.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace testsupport {

int ThreadPriority() {
#ifdef _WIN32
    return GetThreadPriority(GetCurrentThread());
#else
    return getpriority(PRIO_PROCESS, 0);
#endif
}

bool YieldsTo(int p, int normal) {
#ifdef _WIN32
    return p < normal;
#else
    return p > normal;
#endif
}

}  // namespace testsupport
