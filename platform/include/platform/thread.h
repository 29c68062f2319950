// Threads, events, waits and time.
//
// Every sleep, timed wait and tick count goes through here and is scaled by the time-scale
// factor (Config().timeScale, or SetTimeScale in tests): with a scale of 0.001 a 20 s wait
// takes 20 ms of real time and the tick count advances 1000 times faster, consistently.
//
// Handles are small shared values: copying a handle copies the reference, not the object, so
// any thread may wait on a copy. A default-constructed handle is null (the "handle 0" case);
// Close() drops the reference. Waits follow the Windows rules and return codes:
//   - an auto-reset event is reset by the wait that it satisfies (one waiter per SetEvent);
//   - a manual-reset event stays signalled until ResetEvent;
//   - a thread is signalled once its function has returned, and stays so.
// Threads are never terminated: a wait that times out leaves the thread to finish on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/types.h"

namespace plat {

namespace detail {
struct SyncObject;
}

// Most handles one WaitForMultipleObjects call accepts (MAXIMUM_WAIT_OBJECTS).
constexpr DWORD kMaximumWaitObjects = 64;

// Exit code of a thread that still runs (STILL_ACTIVE).
constexpr DWORD kStillActive = 259;

// Exit code of a thread whose function let an exception out (the code of a C++ exception on
// Windows). Such a thread ends, its handle is signalled, and the process goes on.
constexpr DWORD kThreadExceptionExitCode = 0xE06D7363;

// Told on the failing thread, before it ends, of an exception its function let out: the
// exception's text ("" when it is no std::exception). Must not throw.
using ThreadFailureHandler = void (*)(const char* what);
// Sets the process's handler (null: none) and returns the one before.
ThreadFailureHandler SetThreadFailureHandler(ThreadFailureHandler handler);

// --- Time -----------------------------------------------------------------------------

// The factor in force: the test override when set, else Config().timeScale.
double TimeScale();

// Sets the factor for the whole process (tests). A value <= 0 removes the override, so
// Config().timeScale applies again.
void SetTimeScale(double scale);

// Real duration of a wait of `ms` scaled milliseconds (kInfinite is not a duration).
std::chrono::nanoseconds ScaledDuration(DWORD ms);

// Real duration of a network time-out of `ms` milliseconds: scaled, but never shorter than
// Config().networkFloorMs real milliseconds (or `ms` itself when that is less), since a
// connection, a handshake or a reply takes real time whatever the scale.
std::chrono::nanoseconds NetworkDuration(DWORD ms);

// Suspends the calling thread for `ms` scaled milliseconds. Sleep(kInfinite) never returns.
void Sleep(DWORD ms);

// Milliseconds of the monotonic clock, scaled; the 32-bit form wraps as on Windows, so
// callers subtract in DWORD. Changing the scale does not make the count jump.
DWORD GetTickCount();
uint64_t GetTickCount64();

// Local wall-clock time (not scaled), as SYSTEMTIME holds it.
struct SystemTime {
    WORD wYear = 0;
    WORD wMonth = 0;      // 1..12
    WORD wDayOfWeek = 0;  // 0 = Sunday
    WORD wDay = 0;        // 1..31
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};
SystemTime GetLocalTime();

// Thread-safe localtime: false when the time cannot be converted.
bool LocalTime(std::time_t t, std::tm* out);

// Ids of the calling process and thread.
DWORD CurrentPid();
DWORD CurrentTid();

// --- Waitable objects -------------------------------------------------------------------

// A reference to a waitable object (an event or a thread), or null.
class WaitHandle {
public:
    WaitHandle() = default;

    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const WaitHandle& other) const { return m_object == other.m_object; }
    bool operator!=(const WaitHandle& other) const { return m_object != other.m_object; }

    // Drops this reference (CloseHandle). The object lives on while other copies exist.
    void Close() { m_object.reset(); }

protected:
    explicit WaitHandle(std::shared_ptr<detail::SyncObject> object) : m_object(std::move(object)) {}
    const std::shared_ptr<detail::SyncObject>& object() const { return m_object; }

private:
    friend DWORD WaitForMultipleObjects(const std::vector<WaitHandle>&, bool, DWORD);
    std::shared_ptr<detail::SyncObject> m_object;
};

// An event: manual reset (stays set until reset) or auto reset (released to one waiter).
class EventHandle : public WaitHandle {
public:
    EventHandle() = default;

    // CreateEvent role; never fails.
    static EventHandle Create(bool manualReset, bool initialState);

    // False on a null handle.
    bool Set() const;
    bool Reset() const;
    // Whether the event is signalled now (does not consume an auto-reset event).
    bool IsSet() const;
    // Waits up to `ms` scaled milliseconds; true when signalled (consumes an auto-reset event).
    bool Wait(DWORD ms) const;

private:
    using WaitHandle::WaitHandle;
};

// A thread started by this layer. Copies share the thread; any copy can wait on it.
class ThreadHandle : public WaitHandle {
public:
    ThreadHandle() = default;

    // Starts `fn` on a new thread. Null when the system cannot create a thread (as
    // CreateThread: `fn` never runs and is released on the calling thread).
    // `fn` may return DWORD (the exit code) or nothing (exit code 0). An exception it lets out
    // goes to the failure handler and ends the thread with kThreadExceptionExitCode.
    template <typename Fn>
    static ThreadHandle Start(Fn&& fn) {
        return Start(std::wstring(), std::forward<Fn>(fn));
    }
    // The same with the thread's name (its description, as debuggers show it); when no thread
    // can be made, the system's error (kErrorNotEnoughMemory where it gives none) goes to
    // *error, which is 0 after a start.
    template <typename Fn>
    static ThreadHandle Start(std::wstring name, Fn&& fn, DWORD* error = nullptr) {
        std::function<DWORD()> body;
        try {
            // Held through a shared pointer so that move-only functions are accepted too.
            auto f = std::make_shared<std::decay_t<Fn>>(std::forward<Fn>(fn));
            body = [f]() -> DWORD {
                if constexpr (std::is_void_v<std::invoke_result_t<std::decay_t<Fn>&>>) {
                    (*f)();
                    return 0;
                } else {
                    return static_cast<DWORD>((*f)());
                }
            };
        } catch (const std::bad_alloc&) {
            if (error)
                *error = kErrorNotEnoughMemory;
            return ThreadHandle();
        }
        return StartThread(std::move(name), std::move(body), error);
    }

    // Waits up to `ms` scaled milliseconds; true when the thread has finished. On a time-out
    // the thread keeps running and may still be waited on later. A null handle gives true.
    bool Wait(DWORD ms) const;

    // True while the thread's function runs.
    bool IsRunning() const;

    // The function's result once it has returned, kStillActive before; 0 for a null handle.
    DWORD ExitCode() const;

private:
    using WaitHandle::WaitHandle;
    static ThreadHandle StartThread(std::wstring name, std::function<DWORD()> fn, DWORD* error);
};

// Tests: while a fault is set, every start whose thread name it accepts fails as CreateThread
// does when the system has no room for another thread: no thread, the function released unrun,
// and the error kErrorNotEnoughMemory. The fault is asked on the starting thread and must not
// start threads itself. An empty function removes it.
using ThreadStartFault = std::function<bool(const std::wstring& name)>;
void SetThreadStartFaultForTest(ThreadStartFault fault);

namespace detail {
// Whether the test fault refuses a start of a thread with the name.
bool ThreadStartRefused(const std::wstring& name);
// Names the calling thread (best effort; the system may keep a shorter form).
void NameCurrentThread(const std::wstring& name);
// Runs a thread's function: its result, or kThreadExceptionExitCode after an exception (told
// to the failure handler).
DWORD RunThreadFunction(const std::function<DWORD()>& fn);
}  // namespace detail

// --- Waits ------------------------------------------------------------------------------

// kWaitObject0 when the object is (or becomes) signalled within `ms` scaled milliseconds,
// kWaitTimeout otherwise, kWaitFailed for a null handle. kInfinite waits without limit.
DWORD WaitForSingleObject(const WaitHandle& handle, DWORD ms);

// Wait any (waitAll false): kWaitObject0 + the lowest index that is signalled; only that
// object is consumed. Wait all: kWaitObject0 once every object is signalled at the same
// moment; all auto-reset events among them are consumed together. kWaitTimeout on time-out;
// kWaitFailed for an empty list, more than kMaximumWaitObjects handles, a null handle, or (in a
// wait for all) the same object twice, as Windows refuses duplicates there.
DWORD WaitForMultipleObjects(const std::vector<WaitHandle>& handles, bool waitAll, DWORD ms);

// Windows-shaped helpers.
inline bool SetEvent(const EventHandle& event) {
    return event.Set();
}
inline bool ResetEvent(const EventHandle& event) {
    return event.Reset();
}
inline void CloseHandle(WaitHandle& handle) {
    handle.Close();
}

}  // namespace plat
