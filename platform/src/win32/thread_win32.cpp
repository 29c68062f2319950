// Events, threads and waits on Win32 objects: CreateEventW, CreateThread and the wait calls,
// with the time scale applied to every timed wait.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "platform/thread.h"

namespace plat {
namespace detail {

// The object's handle, closed with the last reference.
struct SyncObject {
    explicit SyncObject(HANDLE h) : handle(h) {}
    ~SyncObject() {
        if (handle)
            ::CloseHandle(handle);
    }
    SyncObject(const SyncObject&) = delete;
    SyncObject& operator=(const SyncObject&) = delete;

    HANDLE handle;  // set once, before any copy of the object is handed out
};

}  // namespace detail

namespace {

struct ThreadStart {
    std::wstring name;
    std::function<DWORD()> fn;
};

::DWORD WINAPI RunThread(void* param) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(param));
    if (!start->name.empty())
        detail::NameCurrentThread(start->name);
    const DWORD code = detail::RunThreadFunction(start->fn);
    start.reset();  // release what the function captured before waiters wake
    return code;
}

// The handle of a copy, or null.
HANDLE Handle(const std::shared_ptr<detail::SyncObject>& object) {
    return object ? object->handle : nullptr;
}

DWORD WaitResult(::DWORD result, DWORD count) {
    if (result < WAIT_OBJECT_0 + count)
        return kWaitObject0 + (result - WAIT_OBJECT_0);
    return result == WAIT_TIMEOUT ? kWaitTimeout : kWaitFailed;
}

}  // namespace

EventHandle EventHandle::Create(bool manualReset, bool initialState) {
    HANDLE h =
        ::CreateEventW(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr);
    return h ? EventHandle(std::make_shared<detail::SyncObject>(h)) : EventHandle();
}

bool EventHandle::Set() const {
    return object() && ::SetEvent(Handle(object()));
}

bool EventHandle::Reset() const {
    return object() && ::ResetEvent(Handle(object()));
}

bool EventHandle::IsSet() const {
    if (!object())
        return false;
    // NtQueryEvent reads the state without consuming an auto-reset event.
    struct EventBasicInformation {
        int type;
        LONG state;
    } info{};
    using NtQueryEventFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<NtQueryEventFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryEvent")));
    if (query && query(Handle(object()), 0, &info, sizeof info, nullptr) >= 0)
        return info.state != 0;
    return false;
}

bool EventHandle::Wait(DWORD ms) const {
    return WaitForSingleObject(*this, ms) == kWaitObject0;
}

ThreadHandle ThreadHandle::StartThread(std::wstring name, std::function<DWORD()> fn, DWORD* error) {
    if (error)
        *error = 0;
    const auto failed = [error](DWORD code) {
        if (error)
            *error = code ? code : kErrorNotEnoughMemory;
        return ThreadHandle();
    };
    if (detail::ThreadStartRefused(name))
        return failed(kErrorNotEnoughMemory);
    // Everything the start needs is made before the thread: once it runs, the start has
    // succeeded.
    std::unique_ptr<ThreadStart> start;
    std::shared_ptr<detail::SyncObject> object;
    try {
        start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(fn)});
        object = std::make_shared<detail::SyncObject>(nullptr);
    } catch (const std::bad_alloc&) {
        return failed(kErrorNotEnoughMemory);
    }
    object->handle = ::CreateThread(nullptr, 0, RunThread, start.get(), 0, nullptr);
    if (!object->handle)
        return failed(::GetLastError());
    start.release();  // the thread owns it now
    return ThreadHandle(std::move(object));
}

void detail::NameCurrentThread(const std::wstring& name) {
    // Looked up in the system's modules every process has (nothing is loaded): kernel32 from
    // Windows 10 1703 (and in Wine), KernelBase alone in 1607. Older systems keep threads
    // unnamed.
    using SetDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const SetDescriptionFn setDescription = [] {
        for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
            const HMODULE loaded = ::GetModuleHandleW(module);
            const FARPROC found =
                loaded ? ::GetProcAddress(loaded, "SetThreadDescription") : nullptr;
            if (found)
                return reinterpret_cast<SetDescriptionFn>(reinterpret_cast<void*>(found));
        }
        return SetDescriptionFn{nullptr};
    }();
    if (setDescription)
        setDescription(::GetCurrentThread(), name.c_str());
}

bool ThreadHandle::Wait(DWORD ms) const {
    if (!object())
        return true;
    return WaitForSingleObject(*this, ms) == kWaitObject0;
}

bool ThreadHandle::IsRunning() const {
    return object() && ::WaitForSingleObject(Handle(object()), 0) == WAIT_TIMEOUT;
}

DWORD ThreadHandle::ExitCode() const {
    if (!object())
        return 0;
    ::DWORD code = 0;
    if (!::GetExitCodeThread(Handle(object()), &code))
        return 0;
    return code;
}

DWORD WaitForSingleObject(const WaitHandle& handle, DWORD ms) {
    return WaitForMultipleObjects({handle}, false, ms);
}

DWORD WaitForMultipleObjects(const std::vector<WaitHandle>& handles, bool waitAll, DWORD ms) {
    if (handles.empty() || handles.size() > kMaximumWaitObjects)
        return kWaitFailed;
    std::vector<HANDLE> raw;
    for (const WaitHandle& h : handles) {
        if (!h)
            return kWaitFailed;
        raw.push_back(Handle(h.m_object));
    }
    // Windows refuses the same object twice in a wait for all; Wine does not, so it is
    // checked here.
    std::vector<HANDLE> sorted = raw;
    std::sort(sorted.begin(), sorted.end());
    if (waitAll && std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return kWaitFailed;
    const auto count = static_cast<DWORD>(raw.size());
    return WaitResult(
        ::WaitForMultipleObjects(count, raw.data(), waitAll ? TRUE : FALSE, win32::ScaledMs(ms)),
        count);
}

}  // namespace plat
