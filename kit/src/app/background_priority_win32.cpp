// The helper's priority on Windows: below normal.
#include <windows.h>

#include "app/background_work.h"

namespace SOUI {
namespace detail {

void LowerThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace detail
}  // namespace SOUI
