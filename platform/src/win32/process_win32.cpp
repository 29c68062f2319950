// Processes through CreateProcessW, the command line through GetCommandLineW, single
// instance through a named mutex.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <shellapi.h>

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
    ::ExitProcess(static_cast<UINT>(code));
}

namespace {

std::mutex& HeldLock() {
    static std::mutex lock;
    return lock;
}
std::map<std::wstring, HANDLE>& HeldNames() {
    static auto* held = new std::map<std::wstring, HANDLE>;
    return *held;
}

// One name for the machine: RAS entries, routes and the program folder are the machine's.
std::wstring GlobalName(const std::wstring& name) {
    return L"Global\\" + name;
}

}  // namespace

DWORD SingleInstance(const std::wstring& name) {
    // The handle stays open: the name is ours until released or the process ends.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, GlobalName(name).c_str());
    const DWORD err = ::GetLastError();
    if (!mutex) {
        // An existing mutex whose security (another elevated owner's) denies this caller.
        return err == ERROR_ACCESS_DENIED ? kErrorAlreadyExists : err;
    }
    if (err == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return kErrorAlreadyExists;
    }
    std::lock_guard<std::mutex> guard(HeldLock());
    HeldNames()[name] = mutex;
    return 0;
}

DWORD ClaimSingleInstance(const std::wstring& name, DWORD ms) {
    {
        std::lock_guard<std::mutex> guard(HeldLock());
        if (HeldNames().count(name))
            return 0;
    }
    // The open handle keeps the mutex while this process waits: a later start finds it, also
    // once the old owner has ended.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, GlobalName(name).c_str());
    if (!mutex) {
        const DWORD err = ::GetLastError();
        return err == ERROR_ACCESS_DENIED ? kErrorAlreadyExists : err;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, ms);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return waited == WAIT_TIMEOUT ? kErrorAlreadyExists : ::GetLastError();
    }
    std::lock_guard<std::mutex> guard(HeldLock());
    HeldNames()[name] = mutex;
    return 0;
}

DWORD HandOverSingleInstance(const std::wstring& name, ProcessId successor, DWORD) {
    HANDLE mutex = nullptr;
    {
        std::lock_guard<std::mutex> guard(HeldLock());
        const auto it = HeldNames().find(name);
        if (it == HeldNames().end())
            return 0;  // nothing to hand over
        mutex = it->second;
    }
    HANDLE process = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_childrenLock);
        const auto child = g_children.find(successor);
        if (child == g_children.end())
            return kErrorInvalidHandle;
        process = child->second;
    }
    // A handle in the successor keeps the mutex for its life; the successor never learns the
    // value and never closes it.
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), mutex, process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return ::GetLastError();
    return 0;
}

void ReleaseSingleInstance(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(HeldLock());
    const auto it = HeldNames().find(name);
    if (it == HeldNames().end())
        return;
    ::ReleaseMutex(it->second);
    ::CloseHandle(it->second);
    HeldNames().erase(it);
}

}  // namespace plat
