/*
 * Keeps one handler of each kind in a process-wide table behind one mutex. Each call copies its
 * handler out under the lock and runs it after the lock is released. When no handler is installed,
 * the call falls back to the log or to a plain wait.
 */
#include "core/ui_hooks.h"

#include <mutex>
#include <utility>

#include "common/masked_logger.h"

using SOUI::SStringW;

namespace {

struct Hooks {
    std::mutex lock;
    CoreMessageBoxHandler messageBox;
    CoreUrlHandler url;
    CoreUrlBoxHandler urlBox;
    CoreWaitHandler wait;
};

Hooks& TheHooks() {
    // The table is allocated and never freed, so a worker that calls late in shutdown never
    // reaches a destroyed table or mutex.
    static Hooks* hooks = new Hooks;  // outlives every worker
    return *hooks;
}

template <typename Handler>
Handler Get(Handler Hooks::*member) {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    return hooks.*member;
}

template <typename Handler>
void Put(Handler Hooks::*member, Handler handler) {
    Hooks& hooks = TheHooks();
    std::lock_guard<std::mutex> guard(hooks.lock);
    // A call that already copied the old handler finishes with that copy; the replacement applies
    // from the next call on.
    hooks.*member = std::move(handler);
}

}  // namespace

void SetCoreMessageBoxHandler(CoreMessageBoxHandler handler) {
    Put(&Hooks::messageBox, std::move(handler));
}

int ShowCoreMessageBox(const SStringW& text, const SStringW& caption, unsigned type) {
    if (const CoreMessageBoxHandler handler = Get(&Hooks::messageBox))
        return handler(text, caption, type);
    g_logger->Warn(L"%s: %s", caption, text);
    return 1;
}

void SetCoreUrlHandler(CoreUrlHandler handler) {
    Put(&Hooks::url, std::move(handler));
}

plat::DWORD OpenCheckedUrl(const SStringW& url) {
    if (const CoreUrlHandler handler = Get(&Hooks::url))
        return handler(url);
    g_logger->Info(L"打开网址 %s", url);
    return 0;
}

void SetCoreUrlBoxHandler(CoreUrlBoxHandler handler) {
    Put(&Hooks::urlBox, std::move(handler));
}

void ShowUrlToCopy(const SStringW& url) {
    if (const CoreUrlBoxHandler handler = Get(&Hooks::urlBox)) {
        handler(url);
        return;
    }
    g_logger->Warn(L"浏览器未能打开，网址: %s", url);
}

void SetCoreWaitHandler(CoreWaitHandler handler) {
    Put(&Hooks::wait, std::move(handler));
}

plat::DWORD CoreWait(const plat::WaitHandle& handle, plat::DWORD ms) {
    if (const CoreWaitHandler handler = Get(&Hooks::wait))
        return handler(handle, ms);
    // Without a handler, a wait on the UI thread serves no sent calls while it waits.
    return plat::WaitForSingleObject(handle, ms);
}
