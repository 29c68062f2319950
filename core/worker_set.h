// The controller's worker threads. Every worker the controller starts goes through Start, with
// its name, so the controller's teardown can wait for all of them in one place before its
// members go, and name those still running when the wait ends.
// After Close, Start refuses: a worker that would start another one during the teardown gets a
// null handle instead. A worker whose thread cannot be made is logged, once, with the system's
// error. A worker whose work throws ends, the failure logged and reported, and the program goes
// on.
#pragma once

#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/thread.h"

class CWorkerSet {
public:
    using Clock = std::chrono::steady_clock;

    CWorkerSet() = default;
    CWorkerSet(const CWorkerSet&) = delete;
    CWorkerSet& operator=(const CWorkerSet&) = delete;

    // Starts fn on a new thread and keeps a copy of its handle under the name; null when the
    // set is closed (*error 0) or no thread could be made (the system's error in *error, and a
    // log line). fn never runs without a handle.
    template <typename Fn>
    plat::ThreadHandle Start(std::wstring name, Fn&& fn, plat::DWORD* error = nullptr) {
        plat::DWORD startError = 0;
        plat::ThreadHandle handle;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_closed) {
                if (error)
                    *error = 0;
                return plat::ThreadHandle();
            }
            Prune();
            // Room for the handle before the thread runs: no start succeeds unkept.
            startError = plat::kErrorNotEnoughMemory;
            try {
                ReserveOne();
                handle =
                    plat::ThreadHandle::Start(name, Guarded(std::forward<Fn>(fn)), &startError);
            } catch (const std::bad_alloc&) {
                // no room for the handle, or the name or the work could not be copied: no thread
            }
            if (handle)
                m_workers.push_back(Worker{std::move(name), handle});
        }
        if (!handle)
            LogStartFailure(name, startError);
        if (error)
            *error = startError;
        return handle;
    }

    // The log line of a worker whose thread could not be made, with the system's error (also for
    // a window's worker of its own).
    static void LogStartFailure(const std::wstring& name, plat::DWORD error);

    // Refuses further starts.
    void Close();
    bool IsClosed() const;
    // Waits (through CoreWait) until every worker started has ended, also those started while
    // it waits, or until `end` of real time; true when every worker has ended.
    bool WaitAllUntil(Clock::time_point end);
    // Workers still running, and their names in the order they started.
    size_t RunningCount() const;
    std::vector<std::wstring> RunningNames() const;

private:
    struct Worker {
        std::wstring name;
        plat::ThreadHandle thread;
    };

    // fn, with an exception it lets out logged and reported: the worker then ends with
    // plat::kThreadExceptionExitCode and the program goes on.
    template <typename Fn>
    static auto Guarded(Fn&& fn) {
        return [work = std::forward<Fn>(fn)]() mutable -> plat::DWORD {
            try {
                if constexpr (std::is_void_v<std::invoke_result_t<decltype(work)&>>) {
                    work();
                    return 0;
                } else {
                    return static_cast<plat::DWORD>(work());
                }
            } catch (const std::exception& e) {
                ReportFailure(e.what());
            } catch (...) {
                ReportFailure("");
            }
            return plat::kThreadExceptionExitCode;
        };
    }
    static void ReportFailure(const char* what);
    // Room for one more worker (m_lock held); std::bad_alloc when memory ran out.
    void ReserveOne();
    // The workers still running, the ended ones dropped (m_lock not held).
    std::vector<Worker> Running();
    // Drops the ended workers (m_lock held).
    void Prune();

    mutable std::mutex m_lock;
    bool m_closed = false;
    std::vector<Worker> m_workers;
};
