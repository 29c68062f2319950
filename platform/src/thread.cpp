#include <exception>
#include <system_error>
#include <thread>

#include "platform/thread.h"
#include "thread_sync.h"

namespace plat {

ThreadHandle ThreadHandle::StartThread(std::function<DWORD()> fn) {
    auto state =
        std::make_shared<detail::SyncObject>(detail::SyncObject::Kind::kThread, true, false);
    try {
        // Detached at once: nobody joins, a wait watches the state. The thread holds its own
        // reference, so the state outlives every handle if it has to.
        std::thread([state, work = std::move(fn)]() mutable {
            const DWORD code = detail::RunThreadFunction(work);
            work = nullptr;  // release what the function captured before waiters wake
            {
                std::lock_guard<std::mutex> guard(detail::SyncLock());
                state->exitCode = code;
                state->signaled = true;
            }
            detail::NotifyWaiters();
        }).detach();
    } catch (const std::system_error&) {
        return ThreadHandle();
    }
    return ThreadHandle(std::move(state));
}

bool ThreadHandle::Wait(DWORD ms) const {
    if (!object())
        return true;
    return WaitForSingleObject(*this, ms) == kWaitObject0;
}

bool ThreadHandle::IsRunning() const {
    if (!object())
        return false;
    std::lock_guard<std::mutex> guard(detail::SyncLock());
    return !object()->signaled;
}

DWORD ThreadHandle::ExitCode() const {
    if (!object())
        return 0;
    std::lock_guard<std::mutex> guard(detail::SyncLock());
    return object()->signaled ? object()->exitCode : kStillActive;
}

}  // namespace plat
