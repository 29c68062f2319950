// Processes through CreateProcessW, the command line through GetCommandLineW, single
// instance through a named mutex.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/src/process_common.h"
#include "platform/thread.h"

namespace plat {
namespace {

// Children started here and not yet waited for, by id.
std::mutex g_childrenLock;
std::map<ProcessId, HANDLE> g_children;

}  // namespace

std::wstring CommandLine() {
    if (auto line = CommandLineOverride())
        return *line;
    return ::GetCommandLineW();
}

DWORD StartProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                   ProcessId* pid) {
    if (program.empty())
        return kErrorInvalidParameter;
    std::wstring application = program;
    for (auto& c : application) {
        if (c == L'/')
            c = L'\\';
    }
    std::wstring line = JoinCommandLine(args.empty() ? std::vector<std::wstring>{program} : args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &si, &pi))
        return ::GetLastError();
    ::CloseHandle(pi.hThread);
    const auto id = static_cast<ProcessId>(pi.dwProcessId);
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        g_children[id] = pi.hProcess;
    }
    if (pid)
        *pid = id;
    return 0;
}

DWORD WaitProcess(ProcessId pid, DWORD ms, DWORD* exitCode) {
    HANDLE process = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        const auto it = g_children.find(pid);
        if (it == g_children.end())
            return kWaitFailed;
        process = it->second;
    }
    const DWORD result = ::WaitForSingleObject(process, win32::ScaledMs(ms));
    if (result != WAIT_OBJECT_0)
        return result == WAIT_TIMEOUT ? kWaitTimeout : kWaitFailed;
    ::DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    if (exitCode)
        *exitCode = code;
    std::lock_guard<std::mutex> guard(g_childrenLock);
    g_children.erase(pid);
    ::CloseHandle(process);
    return kWaitObject0;
}

void ExitNow(int code) {
    if (const auto hook = ExitHook()) {
        hook(code);
        return;
    }
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}

DWORD SingleInstance(const std::wstring& name) {
    // The handle stays open: the name is ours until the process ends.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, name.c_str());
    const DWORD err = ::GetLastError();
    if (!mutex)
        return err;
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return kErrorAlreadyExists;
    }
    return 0;
}

}  // namespace plat
