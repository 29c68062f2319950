// The driver channel on Windows: a named pipe made first (so nobody else held the name) and
// never let go while the channel serves, open to this user alone at high integrity and
// refused to other machines; one peer at a time.
#include <windows.h>
// after windows.h
#include <sddl.h>

#include <memory>

#include "sdl/driver_channel_socket.h"

namespace SOUI {
namespace detail {

namespace {

// The same line limit as on POSIX: a longer unfinished line ends the conversation.
constexpr size_t kMaxLine = 64 * 1024;
constexpr char kPipePrefix[] = "\\\\.\\pipe\\";

// The first call only measures the wide length and the second fills the string; empty input gives
// an empty string.
std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// "D:P(A;;GA;;;<this user's SID>)S:(ML;;NWNR;;;HI)": full access for the user running us,
// nobody else; and a high mandatory label, so the user's processes without administrator
// rights (medium integrity and below) can neither write nor read it.
bool UserOnlySecurity(std::string* sddl) {
    // The first GetTokenInformation call only reports the buffer size it needs; a size of 0 means
    // the query failed.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buf(new BYTE[size ? size : 1]);
    const bool got = size && ::GetTokenInformation(token, TokenUser, buf.get(), size, &size);
    ::CloseHandle(token);
    if (!got)
        return false;
    char* sid = nullptr;
    // The string SID is freed with LocalFree once it has been copied into sddl.
    if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buf.get())->User.Sid, &sid))
        return false;
    *sddl = std::string("D:P(A;;GA;;;") + sid + ")S:(ML;;NWNR;;;HI)";
    ::LocalFree(sid);
    return true;
}

// Waits for an overlapped call to end, or for stop; false when stopped or failed.
bool Finish(HANDLE pipe, OVERLAPPED* io, HANDLE stop, BOOL started, DWORD* bytes) {
    // A call that finished at once has already set its event, so the wait below returns at once as
    // well.
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    const HANDLE events[2] = {stop, io->hEvent};
    // Stop is first in the array, so it wins when both are set. Otherwise the operation is
    // cancelled and waited on, so the OVERLAPPED and buffer are no longer in use when the caller
    // returns.
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
        ::CancelIo(pipe);
        ::GetOverlappedResult(pipe, io, bytes, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, io, bytes, FALSE) != FALSE;
}

}  // namespace

DriverChannelSocket::DriverChannelSocket(const std::string& path, Handler handler)
    : m_path(path), m_handler(std::move(handler)) {
    // Names without the prefix, with nothing after it, or longer than 256 characters are rejected.
    if (m_path.compare(0, sizeof(kPipePrefix) - 1, kPipePrefix) != 0 ||
        m_path.size() == sizeof(kPipePrefix) - 1 || m_path.size() > 256) {
        m_error = "bad pipe name (\\\\.\\pipe\\<name>)";
        return;
    }
    std::string sddl;
    // m_security is later used for every pipe instance and is freed in the destructor.
    if (!UserOnlySecurity(&sddl) || !::ConvertStringSecurityDescriptorToSecurityDescriptorA(
                                        sddl.c_str(), SDDL_REVISION_1, &m_security, nullptr)) {
        m_error = "no security descriptor for this user";
        return;
    }
    // The first instance is made here with FILE_FLAG_FIRST_PIPE_INSTANCE, so this fails when
    // another process already holds the name.
    m_pipe = NewInstance(true);
    if (!m_pipe) {
        m_error = "cannot make the pipe (error " + std::to_string(::GetLastError()) + ")";
        return;
    }
    // A manual-reset event: once set it stays set, so every later wait in Serve, Talk and Finish
    // sees the stop.
    m_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_stop) {
        m_error = "no stop event";
        ::CloseHandle(m_pipe);
        m_pipe = nullptr;
        return;
    }
    m_listening = true;
    m_serving = true;
    m_thread = std::thread([this] {
        Serve();
        m_serving = false;
    });
}

DriverChannelSocket::~DriverChannelSocket() {
    Stop();
    if (m_stop)
        ::CloseHandle(m_stop);
    if (m_security)
        ::LocalFree(m_security);
}

void DriverChannelSocket::RequestStop() {
    if (m_stop)
        ::SetEvent(m_stop);
}

void DriverChannelSocket::Stop() {
    if (m_thread.joinable()) {
        RequestStop();
        m_thread.join();
    }
    // Nothing is removed here; Serve closes its pipe handles itself as it ends.
    m_listening = false;
}

// The constructor does all the work, so this only reports its result.
bool DriverChannelSocket::Listen() {
    return m_listening;
}

void* DriverChannelSocket::NewInstance(bool first) {
    SECURITY_ATTRIBUTES sa{sizeof(sa), m_security, FALSE};
    // The limit of two instances covers the current one plus the next, which is made before the
    // current one closes.
    const DWORD mode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    HANDLE pipe = ::CreateNamedPipeW(
        Wide(m_path).c_str(), mode,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS, 2, 4096, 4096, 0, &sa);
    // Null instead of INVALID_HANDLE_VALUE, so callers test a single value.
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

void DriverChannelSocket::Serve() {
    HANDLE ioEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Serve owns the first instance from here on.
    HANDLE pipe = m_pipe;
    m_pipe = nullptr;
    // The loop ends on stop, on a failed event, or once no new instance could be made.
    while (ioEvent && pipe && ::WaitForSingleObject(m_stop, 0) != WAIT_OBJECT_0) {
        OVERLAPPED io{};
        io.hEvent = ioEvent;
        ::ResetEvent(ioEvent);
        DWORD bytes = 0;
        const BOOL started = ::ConnectNamedPipe(pipe, &io);
        // ERROR_PIPE_CONNECTED means a client connected before ConnectNamedPipe was called; it is
        // already connected, so the talk starts at once.
        if ((!started && ::GetLastError() == ERROR_PIPE_CONNECTED) ||
            Finish(pipe, &io, m_stop, started, &bytes))
            Talk(pipe, ioEvent);
        // The next instance before this one goes, so the name is never free for another.
        HANDLE next = NewInstance(false);
        ::DisconnectNamedPipe(pipe);
        ::CloseHandle(pipe);
        // A failed NewInstance leaves pipe null, which ends the loop.
        pipe = next;
    }
    if (pipe)
        ::CloseHandle(pipe);
    if (ioEvent)
        ::CloseHandle(ioEvent);
}

// The same line protocol as on POSIX: each line is answered before the next one is read.
void DriverChannelSocket::Talk(void* pipe, void* ioEvent) {
    std::string pending;
    char buf[4096];
    for (;;) {
        OVERLAPPED io{};
        io.hEvent = ioEvent;
        ::ResetEvent(ioEvent);
        DWORD n = 0;
        // A failed or stopped read, or one returning zero bytes, ends the conversation.
        if (!Finish(pipe, &io, m_stop, ::ReadFile(pipe, buf, sizeof(buf), &n, &io), &n) || n == 0)
            return;
        pending.append(buf, n);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string reply = m_handler(line) + "\n";
            OVERLAPPED wio{};
            wio.hEvent = ioEvent;
            ::ResetEvent(ioEvent);
            DWORD written = 0;
            // A write that fails, is stopped, or writes fewer bytes than the reply holds ends the
            // conversation.
            if (!Finish(pipe, &wio, m_stop,
                        ::WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written,
                                    &wio),
                        &written) ||
                written != reply.size())
                return;
        }
        if (pending.size() > kMaxLine)
            return;
    }
}

}  // namespace detail
}  // namespace SOUI
