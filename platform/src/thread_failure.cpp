#include <atomic>
#include <exception>

#include "platform/thread.h"

#ifndef _WIN32
#include <cxxabi.h>
#endif

namespace plat {
namespace {

std::atomic<ThreadFailureHandler> g_failureHandler{nullptr};

void TellFailure(const char* what) {
    if (const ThreadFailureHandler handler = g_failureHandler.load())
        handler(what ? what : "");
}

}  // namespace

ThreadFailureHandler SetThreadFailureHandler(ThreadFailureHandler handler) {
    return g_failureHandler.exchange(handler);
}

namespace detail {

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
