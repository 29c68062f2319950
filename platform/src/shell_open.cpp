// The shell hand-over's checks, the same on every system, and its worker.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/config.h"
#include "platform/shell.h"
#include "platform/src/shell_backend.h"
#include "platform/thread.h"

namespace plat::shell {
namespace {

// The test setting's shell that does not answer (platform/config.h), where a call into a hung
// Explorer would wait.
void WaitWhileShellHeld() {
    while (Config().holdDesktopShell)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

DWORD OpenChecked(const std::wstring& url, const std::function<bool()>& wanted) {
    if (!IsWebAddress(url))
        return kErrorInvalidParameter;
    if (Config().skipDesktopShell)
        return kErrorDesktopShellUnreachable;
    WaitWhileShellHeld();
    return detail::HandOver(url, wanted);
}

}  // namespace

DWORD Open(const std::wstring& url) {
    return OpenChecked(url, [] { return true; });
}

struct OpenRequest::State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    DWORD result = 0;

    void End(DWORD error) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            result = error;
        }
        ended.notify_all();
    }
};

OpenRequest OpenRequest::Start(const std::wstring& url) {
    auto state = std::make_shared<State>();
    if (!IsWebAddress(url)) {
        state->End(kErrorInvalidParameter);
        return OpenRequest(state);
    }
    // The worker owns the state with every copy of the request: a worker still in the shell's
    // call when the caller is gone (the process ending) touches nothing freed.
    DWORD error = 0;
    ThreadHandle::Start(
        L"ShellHandOver",
        [state, url] {
            state->End(OpenChecked(url, [&state] {
                std::lock_guard<std::mutex> lock(state->mutex);
                return !state->abandoned;
            }));
        },
        &error);
    if (error != 0)
        state->End(error);
    return OpenRequest(state);
}

bool OpenRequest::Wait(DWORD realMs) const {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->ended.wait_for(lock, std::chrono::milliseconds(realMs),
                                   [this] { return m_state->done; });
}

DWORD OpenRequest::Abandon() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->done)
        return m_state->result;
    m_state->abandoned = true;
    return kErrorTimeout;
}

}  // namespace plat::shell
