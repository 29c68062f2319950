// Processes through CreateProcessW, the command line through GetCommandLineW, single
// instance through a named mutex.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace plat {
namespace {

std::mutex g_commandLineLock;
std::optional<std::wstring> g_commandLineOverride;

std::mutex g_exitHookLock;
std::function<void(int)> g_exitHook;

// Children started here and not yet waited for, by id.
std::mutex g_childrenLock;
std::map<ProcessId, HANDLE> g_children;

bool NeedsQuotes(const std::wstring& arg) {
    return arg.empty() || arg.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

// Quotes one argument so that the Windows command-line parser gives it back unchanged.
void AppendQuoted(const std::wstring& arg, std::wstring* out) {
    if (!NeedsQuotes(arg)) {
        out->append(arg);
        return;
    }
    out->push_back(L'"');
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out->append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out->push_back(c);
    }
    out->append(backslashes * 2, L'\\');
    out->push_back(L'"');
}

}  // namespace

std::wstring JoinCommandLine(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line.push_back(L' ');
        AppendQuoted(args[i], &line);
    }
    return line;
}

std::wstring CommandLine() {
    {
        std::lock_guard<std::mutex> guard(g_commandLineLock);
        if (g_commandLineOverride)
            return *g_commandLineOverride;
    }
    return ::GetCommandLineW();
}

void SetCommandLineForTest(std::optional<std::wstring> line) {
    std::lock_guard<std::mutex> guard(g_commandLineLock);
    g_commandLineOverride = std::move(line);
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
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> guard(g_exitHookLock);
        hook = g_exitHook;
    }
    if (hook) {
        hook(code);
        return;
    }
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}

void SetExitHookForTest(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> guard(g_exitHookLock);
    g_exitHook = std::move(hook);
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
