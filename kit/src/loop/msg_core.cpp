/*
 * Keeps the thread-shared state of the message system under one mutex: the handle-to-target map,
 * the posted queue and the queue of calls sent from other threads. Other threads enqueue and, for
 * sends and invokes, block on m_cvDone until the UI thread runs the call through RunOneSent and
 * marks it done. The UI thread sleeps on m_cvUi and is woken by any enqueue, by Wake or by Close.
 * Close completes every waiting call with 0 and makes later calls fail. A process-wide current
 * core is kept in a mutex-guarded global.
 */
#include "loop/msg_core.h"

namespace SOUI {
namespace detail {

namespace {
// Guards g_core, which any thread may read through CurrentMsgCore.
std::mutex g_coreMutex;
std::shared_ptr<MsgCore> g_core;
}  // namespace

std::shared_ptr<MsgCore> CurrentMsgCore() {
    std::lock_guard<std::mutex> lock(g_coreMutex);
    return g_core;
}

void SetCurrentMsgCore(std::shared_ptr<MsgCore> core) {
    std::lock_guard<std::mutex> lock(g_coreMutex);
    g_core = std::move(core);
}

// The UI thread is the thread that constructs the core.
MsgCore::MsgCore() : m_uiThread(std::this_thread::get_id()) {}

void MsgCore::SetHandleRange(HWND base, HWND span) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handleBase = base;
    m_handleSpan = span;
    // The first handle given out after this is base + 2.
    m_nextHwnd = base + 2;
}

// Handles advance in steps of 2 from the last one handed out. Example: base 0x10000 with span 8
// gives 0x10002, 0x10004 and 0x10006. The next offset, 8, is not below the span, so the search
// wraps to 0x10002 and steps past live handles.
HWND MsgCore::Register(IMessageTarget* target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    HWND hwnd = m_nextHwnd;
    while (true) {
        if (m_handleSpan && hwnd - m_handleBase >= m_handleSpan)
            hwnd = m_handleBase + 2;
        if (!m_targets.count(hwnd))
            break;
        hwnd += 2;
    }
    m_nextHwnd = hwnd + 2;
    m_targets[hwnd] = target;
    return hwnd;
}

void MsgCore::Unregister(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_targets.erase(hwnd);
}

bool MsgCore::IsWindow(HWND hwnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets.count(hwnd) > 0;
}

IMessageTarget* MsgCore::Target(HWND hwnd) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_targets.find(hwnd);
    return it == m_targets.end() ? nullptr : it->second;
}

LRESULT MsgCore::Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The target is looked up under the lock but called without it, so a handler can call back
    // into the core.
    IMessageTarget* target = Target(hwnd);
    return target ? target->HandleMessage(msg, wp, lp) : 0;
}

// From another thread the call is queued only for a known handle. The caller then blocks until
// RunOneSent or Close marks it done.
LRESULT MsgCore::Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (IsUiThread()) {
        if (IsClosed())
            return 0;
        return Dispatch(hwnd, msg, wp, lp);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closed || m_targets.count(hwnd) == 0)
        return 0;
    auto call = std::make_shared<SentCall>();
    call->msg = QueuedMsg{hwnd, msg, wp, lp};
    m_sent.push_back(call);
    NotifyUiLocked();
    m_cvDone.wait(lock, [&] { return call->done; });
    return call->result;
}

LRESULT MsgCore::Invoke(const std::function<LRESULT()>& fn) {
    if (IsUiThread())
        return IsClosed() ? 0 : fn();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_closed)
        return 0;
    auto call = std::make_shared<SentCall>();
    // Only a pointer to fn is stored; it stays valid because this thread blocks until the call is
    // done.
    call->fn = &fn;
    m_sent.push_back(call);
    NotifyUiLocked();
    m_cvDone.wait(lock, [&] { return call->done; });
    return call->result;
}

bool MsgCore::Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handle 0 skips the lookup, for thread messages such as WM_QUIT.
    if (m_closed || (hwnd != 0 && m_targets.count(hwnd) == 0))
        return false;
    m_posted.push_back(QueuedMsg{hwnd, msg, wp, lp});
    NotifyUiLocked();
    return true;
}

void MsgCore::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    // Every waiting sender is released with 0, and posted messages are dropped.
    for (auto& call : m_sent) {
        call->result = 0;
        call->done = true;
    }
    m_sent.clear();
    m_posted.clear();
    m_cvDone.notify_all();
    NotifyUiLocked();
}

bool MsgCore::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

// The call is taken under the lock but run without it, so it may itself send or post. notify_all
// wakes every blocked sender, and each one checks only its own done flag.
bool MsgCore::RunOneSent() {
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sent.empty())
            return false;
        call = m_sent.front();
        m_sent.pop_front();
    }
    const LRESULT result =
        call->fn ? (*call->fn)()
                 : Dispatch(call->msg.hwnd, call->msg.msg, call->msg.wp, call->msg.lp);
    std::lock_guard<std::mutex> lock(m_mutex);
    call->result = result;
    call->done = true;
    m_cvDone.notify_all();
    return true;
}

size_t MsgCore::PendingSentCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent.size();
}

bool MsgCore::HasQueued() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_sent.empty() || !m_posted.empty();
}

bool MsgCore::TakePosted(QueuedMsg* out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_posted.empty())
        return false;
    *out = m_posted.front();
    m_posted.pop_front();
    return true;
}

void MsgCore::Wait(bool includePosted, uint64_t seq,
                   std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto ready = [&] {
        // The seq test lets a Wake that happens after the caller read WakeSeq end the wait, even
        // before this thread starts waiting.
        return m_closed || !m_sent.empty() || (includePosted && !m_posted.empty()) ||
               m_wakeSeq != seq;
    };
    if (deadline)
        m_cvUi.wait_until(lock, *deadline, ready);
    else
        m_cvUi.wait(lock, ready);
}

uint64_t MsgCore::WakeSeq() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wakeSeq;
}

void MsgCore::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each wake bumps the sequence, which ends any Wait started with an older value.
    ++m_wakeSeq;
    NotifyUiLocked();
}

void MsgCore::NotifyUiLocked() {
    m_cvUi.notify_all();
    // The waker runs only for calls made off the UI thread.
    if (m_waker && !IsUiThread())
        m_waker();
}

void MsgCore::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waker = std::move(waker);
}

}  // namespace detail
}  // namespace SOUI
