#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/thread.h"

#ifndef _WIN32
#include <cxxabi.h>
#endif

namespace plat {
namespace {

std::atomic<ThreadFailureHandler> g_failureHandler{nullptr};

// The test fault of thread starts; the flag spares a start the lock while none is set.
std::atomic<bool> g_startFaultSet{false};
std::mutex g_startFaultLock;
ThreadStartFault g_startFault;

void TellFailure(const char* what) {
    if (const ThreadFailureHandler handler = g_failureHandler.load())
        handler(what ? what : "");
}

}  // namespace

ThreadFailureHandler SetThreadFailureHandler(ThreadFailureHandler handler) {
    return g_failureHandler.exchange(handler);
}

void SetThreadStartFaultForTest(ThreadStartFault fault) {
    std::lock_guard<std::mutex> guard(g_startFaultLock);
    g_startFaultSet = static_cast<bool>(fault);
    g_startFault = std::move(fault);
}

namespace detail {

bool ThreadStartRefused(const std::wstring& name) {
    if (!g_startFaultSet.load())
        return false;
    ThreadStartFault fault;
    {
        std::lock_guard<std::mutex> guard(g_startFaultLock);
        fault = g_startFault;
    }
    return fault && fault(name);
}

DWORD RunThreadFunction(const std::function<DWORD()>& fn) {
    try {
        return fn();
#ifndef _WIN32
    } catch (const abi::__forced_unwind&) {
        throw;  // a cancelled thread's unwinding, which must go on
#endif
    } catch (const std::exception& e) {
        TellFailure(e.what());
    } catch (...) {
        TellFailure("");
    }
    return kThreadExceptionExitCode;
}

}  // namespace detail
}  // namespace plat
