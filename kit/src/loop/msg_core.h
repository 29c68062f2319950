// The thread-safe part of the message system: the window handle table, the
// queues of posted messages and of calls sent from other threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kit/wtypes.h"

namespace SOUI {
namespace detail {

class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) = 0;
};

struct QueuedMsg {
    HWND hwnd = 0;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
};

class MsgCore {
public:
    MsgCore();

    bool IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }

    // Before the first Register: handles are taken from [base + 2, base + span)
    // (span 0: no limit), wrapping around past the end, live ones skipped.
    void SetHandleRange(HWND base, HWND span);
    // UI thread: handles of message targets. Handles are not reused before the
    // range wraps around.
    HWND Register(IMessageTarget* target);
    void Unregister(HWND hwnd);
    // Any thread.
    bool IsWindow(HWND hwnd) const;

    // Any thread. From the UI thread the target runs at once; from another thread
    // the call waits for the UI thread. 0 for an unknown handle or a closed core.
    LRESULT Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // Any thread: runs fn on the UI thread (at once there); 0 when closed.
    LRESULT Invoke(const std::function<LRESULT()>& fn);
    // Any thread. hwnd 0 posts to the thread (WM_QUIT). False when the handle is
    // unknown or the core is closed.
    bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    // Ends the message system: waiting senders get 0, later calls fail.
    void Close();
    bool IsClosed() const;

    // --- UI thread ---
    // Runs the oldest call sent from another thread; false when there is none.
    bool RunOneSent();
    bool TakePosted(QueuedMsg* out);
    size_t PendingSentCount() const;
    // Whether a sent call or a posted message is waiting.
    bool HasQueued() const;
    // Runs a message on its target; 0 when the handle is unknown.
    LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // Waits until a sent call (or, with includePosted, a posted message)
    // arrives, Wake is called after `seq` was read, or the deadline passes.
    void Wait(bool includePosted, uint64_t seq,
              std::optional<std::chrono::steady_clock::time_point> deadline);
    uint64_t WakeSeq() const;
    void Wake();
    // Called (under the core's lock) whenever a thread other than the UI
    // thread queues something or wakes the UI thread; null: none.
    void SetWaker(std::function<void()> waker);

private:
    struct SentCall {
        QueuedMsg msg;
        const std::function<LRESULT()>* fn = nullptr;
        LRESULT result = 0;
        bool done = false;
    };

    IMessageTarget* Target(HWND hwnd) const;
    // Wakes the UI thread; the caller holds m_mutex.
    void NotifyUiLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_cvUi;
    std::condition_variable m_cvDone;
    std::deque<std::shared_ptr<SentCall>> m_sent;
    std::deque<QueuedMsg> m_posted;
    std::map<HWND, IMessageTarget*> m_targets;
    HWND m_handleBase = 0x00010000;
    HWND m_handleSpan = 0;
    HWND m_nextHwnd = 0x00010002;
    bool m_closed = false;
    uint64_t m_wakeSeq = 0;
    std::thread::id m_uiThread;
    std::function<void()> m_waker;
};

// The message system of the running application (null when there is none).
std::shared_ptr<MsgCore> CurrentMsgCore();
void SetCurrentMsgCore(std::shared_ptr<MsgCore> core);

}  // namespace detail
}  // namespace SOUI
