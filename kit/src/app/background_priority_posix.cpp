// The helper's priority on POSIX systems: a nice value of 10, for the calling thread alone (on
// Linux a thread has a nice value of its own).
#include <sys/resource.h>

#include "app/background_work.h"

namespace SOUI {
namespace detail {

void LowerThreadPriority() {
    setpriority(PRIO_PROCESS, 0, 10);
}

}  // namespace detail
}  // namespace SOUI
