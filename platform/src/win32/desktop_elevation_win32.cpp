// Whether the desktop's user can start the program with administrator rights, read from that
// user's token: this process's when the desktop's user runs it, else the desktop shell's (the
// program may run with the rights of another administrator, typed in over the user's shoulder).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/autostart.h"
#include "platform/errors.h"
#include "platform/src/logon_task.h"
#include "platform/src/win32/desktop_elevation_win32.h"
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

// A token as the decision reads it; owns its handle when given one to own.
class Win32Token : public UserToken {
public:
    Win32Token(HANDLE token, bool owned) : m_token(token) {
        if (owned)
            m_owned.reset(token);
    }

    DWORD Elevation(TokenElevation* type) const override {
        TOKEN_ELEVATION_TYPE value = TokenElevationTypeDefault;
        ::DWORD size = 0;
        if (!::GetTokenInformation(m_token, TokenElevationType, &value, sizeof(value), &size))
            return ::GetLastError();
        switch (value) {
            case TokenElevationTypeDefault:
                *type = TokenElevation::kDefault;
                return 0;
            case TokenElevationTypeFull:
                *type = TokenElevation::kFull;
                return 0;
            case TokenElevationTypeLimited:
                *type = TokenElevation::kLimited;
                return 0;
        }
        return kErrorInvalidParameter;
    }

    // CheckTokenMembership takes an impersonation token: a primary token is checked on an
    // identification copy; the linked token a caller without SeTcbPrivilege gets is one already.
    DWORD HoldsAdministrators(bool* yes) const override {
        TOKEN_TYPE kind = TokenPrimary;
        ::DWORD size = 0;
        if (!::GetTokenInformation(m_token, TokenType, &kind, sizeof(kind), &size))
            return ::GetLastError();
        Handle copy;
        if (kind == TokenPrimary && !::DuplicateToken(m_token, SecurityIdentification, copy.out()))
            return ::GetLastError();
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        ::DWORD sidSize = sizeof(administrators);
        if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize))
            return ::GetLastError();
        BOOL member = FALSE;
        if (!::CheckTokenMembership(copy.get() ? copy.get() : m_token, administrators, &member))
            return ::GetLastError();
        *yes = member != FALSE;
        return 0;
    }

    DWORD Linked(std::unique_ptr<UserToken>* linked) const override {
        TOKEN_LINKED_TOKEN other{};
        ::DWORD size = 0;
        if (!::GetTokenInformation(m_token, TokenLinkedToken, &other, sizeof(other), &size))
            return ::GetLastError();
        *linked = std::make_unique<Win32Token>(other.LinkedToken, true);
        return 0;
    }

private:
    HANDLE m_token;
    Handle m_owned;
};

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
        return win32::TokenCanElevate(own.get(), yes);
    Handle shell;
    if (const DWORD error = ShellToken(&shell))
        return error;
    if (const DWORD error = TokenUserSid(shell.get(), &user))
        return error;
    // A shell of someone else's tells nothing of the desktop's user.
    if (user != desktopUser)
        return kErrorNoSuchLogonSession;
    return win32::TokenCanElevate(shell.get(), yes);
}

}  // namespace plat::autostart

namespace plat::win32 {

DWORD TokenCanElevate(HANDLE token, bool* yes) {
    if (!yes)
        return kErrorInvalidParameter;
    return autostart::HighestRightsAreAdministrator(autostart::Win32Token(token, false), yes);
}

}  // namespace plat::win32
