// The parent on Windows: its id from a process snapshot, opened for SYNCHRONIZE and the
// image name; an id whose process started after this one names a reused id (the parent
// has gone).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <tlhelp32.h>

#include <string>

#include "platform/fs.h"
#include "platform/parent_process.h"

namespace plat {
namespace {

::DWORD ParentProcessId() {
    // Scans a snapshot of every process for this process's entry. 0 stands for no parent, and is
    // also returned when the snapshot fails.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const ::DWORD self = ::GetCurrentProcessId();
    ::DWORD parent = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return parent;
}

// Creation times are FILETIME counts, so comparing them as 64-bit numbers orders start times.
bool ProcessStartTime(HANDLE process, ULARGE_INTEGER* at) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return false;
    at->LowPart = created.dwLowDateTime;
    at->HighPart = created.dwHighDateTime;
    return true;
}

std::wstring FullProgramPath(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // A buffer that is too small makes the call return the size needed, terminator included. A
        // path of 300 characters first returns 301, then 300 once the buffer has grown. If the
        // call fails, the input path is returned.
        const ::DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<::DWORD>(buffer.size()),
                                             buffer.data(), nullptr);
        if (n == 0)
            return path;
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);
    }
}

}  // namespace

struct ParentProcess::Impl {
    HANDLE handle = nullptr;
    ::DWORD id = 0;
    std::wstring image;
    // The handle is closed here, so each early return in the constructor drops the handle together
    // with the Impl.
    ~Impl() {
        if (handle)
            ::CloseHandle(handle);
    }
};

ParentProcess::ParentProcess() {
    const ::DWORD id = ParentProcessId();
    if (id == 0)
        return;
    auto impl = std::make_unique<Impl>();
    impl->id = id;
    // SYNCHRONIZE lets WaitForEnd wait on the handle; limited information allows the start time
    // and image name queries.
    impl->handle = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!impl->handle)
        return;
    ULARGE_INTEGER parentStart{};
    ULARGE_INTEGER ownStart{};
    if (!ProcessStartTime(impl->handle, &parentStart) ||
        !ProcessStartTime(::GetCurrentProcess(), &ownStart) ||
        parentStart.QuadPart > ownStart.QuadPart)
        return;
    // 32768 characters is room for the longest extended path. `size` goes in as the capacity and
    // comes back as the length.
    std::wstring image(32768, L'\0');
    ::DWORD size = static_cast<::DWORD>(image.size());
    // If this query fails, the parent is still open, but Runs returns false.
    if (::QueryFullProcessImageNameW(impl->handle, 0, image.data(), &size)) {
        image.resize(size);
        impl->image = std::move(image);
    }
    m_impl = std::move(impl);
}

ParentProcess::~ParentProcess() = default;

bool ParentProcess::IsOpen() const {
    return m_impl != nullptr;
}

ProcessId ParentProcess::Id() const {
    return m_impl ? static_cast<ProcessId>(m_impl->id) : 0;
}

bool ParentProcess::Runs(const std::wstring& path) const {
    if (!m_impl || m_impl->image.empty())
        return false;
    const std::wstring full = FullProgramPath(win32::Wide(fs::Path(path).native()));
    // Compares the full paths ordinally without regard to case.
    return ::CompareStringOrdinal(full.c_str(), static_cast<int>(full.size()),
                                  m_impl->image.c_str(), static_cast<int>(m_impl->image.size()),
                                  TRUE) == CSTR_EQUAL;
}

bool ParentProcess::WaitForEnd(std::chrono::milliseconds limit) const {
    // With no parent known, the wait counts as already over.
    if (!m_impl)
        return true;
    // Limits of INFINITE or more are capped one below it so that the wait stays finite: a limit of
    // 5000000000 ms waits 0xFFFFFFFE ms.
    const auto ms = limit.count() >= INFINITE ? INFINITE - 1 : static_cast<::DWORD>(limit.count());
    return ::WaitForSingleObject(m_impl->handle, ms) == WAIT_OBJECT_0;
}

}  // namespace plat
