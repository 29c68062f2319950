// Processes through CreateProcessW, the command line through GetCommandLineW, single
// instance through a named mutex (instance_mutex_win32.h).

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <shellapi.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/src/process_common.h"
#include "platform/src/win32/instance_mutex_win32.h"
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

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> args;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv)
        return args;
    for (int i = 0; i < count; ++i)
        args.emplace_back(argv[i]);
    ::LocalFree(argv);
    return args;
}

namespace {

// Starts the program; with `output` its standard output and error go there.
DWORD Spawn(const std::wstring& program, const std::vector<std::wstring>& args, HANDLE output,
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
    if (output) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = output;
        si.hStdError = output;
    }
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, output ? TRUE : FALSE,
                          0, nullptr, nullptr, &si, &pi))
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

}  // namespace

DWORD StartProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                   ProcessId* pid) {
    return Spawn(program, args, nullptr, pid);
}

DWORD RunProcessCapture(const std::wstring& program, const std::vector<std::wstring>& args,
                        std::string* output, DWORD* exitCode) {
    if (!output)
        return kErrorInvalidParameter;
    output->clear();
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return ::GetLastError();
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    ProcessId child = 0;
    const DWORD started = Spawn(program, args, writeEnd, &child);
    ::CloseHandle(writeEnd);
    if (started != 0) {
        ::CloseHandle(readEnd);
        return started;
    }
    char chunk[1024];
    ::DWORD got = 0;
    while (::ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0)
        output->append(chunk, got);
    ::CloseHandle(readEnd);
    WaitProcess(child, kInfinite, exitCode);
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
    // As _exit: no DLL detach code runs. ExitProcess would run it after ending the other
    // threads, and a worker left inside a system call may hold a lock that code waits for.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(code));
    ::ExitProcess(static_cast<UINT>(code));  // not reached
}

namespace {

std::mutex& HeldLock() {
    static std::mutex lock;
    return lock;
}
// The mutexes of each name this process owns (the namespace's and its global twin).
std::map<std::wstring, std::vector<HANDLE>>& HeldNames() {
    static auto* held = new std::map<std::wstring, std::vector<HANDLE>>;
    return *held;
}

void LetGo(const std::vector<HANDLE>& mutexes, bool owned) {
    for (HANDLE mutex : mutexes) {
        if (owned)
            ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
}

}  // namespace

DWORD SingleInstance(const std::wstring& name, bool* anotherAccount) {
    const win32::InstanceMutex mutex = win32::MakeInstanceMutex(name, true);
    if (anotherAccount)
        *anotherAccount = mutex.foreign;
    if (mutex.handles.empty())
        return mutex.error;  // also another account's object in the name's place: held
    if (mutex.existed) {
        // Only those made by this call are owned by it: one that existed was opened, not taken
        // (a release would give up what this thread may hold of it already).
        for (size_t i = 0; i < mutex.handles.size(); ++i)
            LetGo({mutex.handles[i]}, mutex.made[i]);
        return kErrorAlreadyExists;
    }
    // The handles stay open: the name is ours until released or the process ends.
    std::lock_guard<std::mutex> guard(HeldLock());
    HeldNames()[name] = mutex.handles;
    return 0;
}

DWORD ClaimSingleInstance(const std::wstring& name, DWORD ms) {
    {
        std::lock_guard<std::mutex> guard(HeldLock());
        if (HeldNames().count(name))
            return 0;
    }
    // The open handles keep the mutexes while this process waits: a later start finds them,
    // also once the old owner has ended.
    const win32::InstanceMutex mutex = win32::MakeInstanceMutex(name, false);
    if (mutex.handles.empty())
        return mutex.error;  // another account's object is no owner that lets the name go
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    size_t owned = 0;
    for (; owned < mutex.handles.size(); ++owned) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        const DWORD waited = ::WaitForSingleObject(mutex.handles[owned], left);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            const DWORD err = waited == WAIT_TIMEOUT ? kErrorAlreadyExists : ::GetLastError();
            for (size_t i = 0; i < mutex.handles.size(); ++i) {
                if (i < owned)
                    ::ReleaseMutex(mutex.handles[i]);
                ::CloseHandle(mutex.handles[i]);
            }
            return err;
        }
    }
    std::lock_guard<std::mutex> guard(HeldLock());
    HeldNames()[name] = mutex.handles;
    return 0;
}

DWORD HandOverSingleInstance(const std::wstring& name, ProcessId successor, DWORD) {
    std::vector<HANDLE> mutexes;
    {
        std::lock_guard<std::mutex> guard(HeldLock());
        const auto it = HeldNames().find(name);
        if (it == HeldNames().end())
            return 0;  // nothing to hand over
        mutexes = it->second;
    }
    HANDLE process = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        const auto child = g_children.find(successor);
        if (child == g_children.end())
            return kErrorInvalidHandle;
        process = child->second;
    }
    // Handles in the successor keep the mutexes, and the namespace they live in, for its life;
    // the successor never learns their values and never closes them.
    if (HANDLE space = win32::InstanceNamespace())
        mutexes.push_back(space);
    for (HANDLE object : mutexes) {
        HANDLE copy = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), object, process, &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            return ::GetLastError();
    }
    return 0;
}

void ReleaseSingleInstance(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(HeldLock());
    const auto it = HeldNames().find(name);
    if (it == HeldNames().end())
        return;
    LetGo(it->second, true);
    HeldNames().erase(it);
}

}  // namespace plat
