#include <pthread.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "thread_sync.h"

namespace plat {

ThreadHandle ThreadHandle::StartThread(std::wstring name, std::function<DWORD()> fn, DWORD* error) {
    if (error)
        *error = 0;
    // What CreateThread gives when no thread can be made: no thread, the function released.
    const auto refused = [error] {
        if (error)
            *error = kErrorNotEnoughMemory;
        return ThreadHandle();
    };
    if (detail::ThreadStartRefused(name))
        return refused();
    try {
        auto state =
            std::make_shared<detail::SyncObject>(detail::SyncObject::Kind::kThread, true, false);
        // Detached at once: nobody joins, a wait watches the state. The thread holds its own
        // reference, so the state outlives every handle if it has to.
        std::thread([state, name = std::move(name), work = std::move(fn)]() mutable {
            if (!name.empty())
                detail::NameCurrentThread(name);
            const DWORD code = detail::RunThreadFunction(work);
            work = nullptr;  // release what the function captured before waiters wake
            {
                std::lock_guard<std::mutex> guard(detail::SyncLock());
                state->exitCode = code;
                state->signaled = true;
            }
            detail::NotifyWaiters();
        }).detach();
        return ThreadHandle(std::move(state));
    } catch (const std::system_error&) {
        return refused();
    } catch (const std::bad_alloc&) {
        return refused();
    }
}

void detail::NameCurrentThread(const std::wstring& name) {
    // Linux keeps 15 bytes of a thread's name: the name's first characters that fit whole.
    constexpr size_t kMaxBytes = 15;
    const std::string utf8 = WideToUtf8(name);
    size_t end = std::min(utf8.size(), kMaxBytes);
    while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    pthread_setname_np(pthread_self(), utf8.substr(0, end).c_str());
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
