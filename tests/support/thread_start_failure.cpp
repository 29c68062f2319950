/*
 * For the object's lifetime, installs a platform thread-start hook that refuses starts of the
 * named thread and counts them; the destructor removes the hook.
 */
#include "support/thread_start_failure.h"

#include <utility>

#include "platform/thread.h"

namespace testsupport {

ThreadStartFailure::ThreadStartFailure(std::wstring name) {
    plat::SetThreadStartFaultForTest(
        [name = std::move(name), refused = m_refused](const std::wstring& started) {
            // Threads with any other name start normally.
            if (started != name)
                return false;
            ++*refused;
            return true;
        });
}

ThreadStartFailure::~ThreadStartFailure() {
    plat::SetThreadStartFaultForTest(nullptr);
}

}  // namespace testsupport
