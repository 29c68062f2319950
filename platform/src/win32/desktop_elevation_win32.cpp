// Whether the desktop's user can start the program with administrator rights, read from that
// user's token: this process's when the desktop's user runs it, else the desktop shell's (the
// program may run with the rights of another administrator, typed in over the user's shoulder).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <sddl.h>

#include <vector>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/src/logon_task.h"
#include "platform/src/win32/session_user_win32.h"

namespace plat::autostart {
namespace {

constexpr DWORD kErrorNoSuchLogonSession = 1312;

// A kernel handle closed when the holder ends.
class Handle {
public:
    Handle() = default;
    ~Handle() {
        if (m_h)
            ::CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_h; }
    HANDLE* out() { return &m_h; }
    void reset(HANDLE h) {
        if (m_h)
            ::CloseHandle(m_h);
        m_h = h;
    }

private:
    HANDLE m_h = nullptr;
};

DWORD TokenUserSid(HANDLE token, std::wstring* sid) {
    ::DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return ::GetLastError();
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return ::GetLastError();
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return ::GetLastError();
    *sid = text;
    ::LocalFree(text);
    return 0;
}

// The token (TOKEN_QUERY | TOKEN_DUPLICATE) of the process that owns the desktop's shell
// window.
DWORD ShellToken(Handle* token) {
    const HWND shell = ::GetShellWindow();
    ::DWORD processId = 0;
    if (!shell || !::GetWindowThreadProcessId(shell, &processId) || processId == 0)
        return kErrorNoSuchLogonSession;
    Handle process;
    process.reset(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.get())
        return ::GetLastError();
    if (!::OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, token->out()))
        return ::GetLastError();
    return 0;
}

// The answer of a user's token: its elevation type and, for a token without a linked one,
// its membership of Administrators (checked on an impersonation copy, as the call requires).
DWORD Decide(HANDLE token, bool* yes) {
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    ::DWORD size = 0;
    if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof(type), &size))
        return ::GetLastError();
    BOOL member = FALSE;
    if (type == TokenElevationTypeDefault) {
        Handle impersonation;
        if (!::DuplicateToken(token, SecurityIdentification, impersonation.out()))
            return ::GetLastError();
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        ::DWORD sidSize = sizeof(administrators);
        if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize))
            return ::GetLastError();
        if (!::CheckTokenMembership(impersonation.get(), administrators, &member))
            return ::GetLastError();
    }
    *yes = HighestRightsAreAdministrator(static_cast<TokenElevation>(type), member != FALSE);
    return 0;
}

}  // namespace

DWORD DesktopUserCanElevate(bool* yes) {
    if (!yes)
        return kErrorInvalidParameter;
    *yes = false;
    std::wstring desktopUser;
    if (const DWORD error = win32::SessionUser(&desktopUser))
        return error;
    Handle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, own.out()))
        return ::GetLastError();
    std::wstring user;
    if (const DWORD error = TokenUserSid(own.get(), &user))
        return error;
    if (user == desktopUser)
        return Decide(own.get(), yes);
    Handle shell;
    if (const DWORD error = ShellToken(&shell))
        return error;
    if (const DWORD error = TokenUserSid(shell.get(), &user))
        return error;
    // A shell of someone else's tells nothing of the desktop's user.
    if (user != desktopUser)
        return kErrorNoSuchLogonSession;
    return Decide(shell.get(), yes);
}

}  // namespace plat::autostart
