/*
 * Finds the user logged on to the current process's session and returns that user's SID as text.
 * The user and domain names come from the session through WTS and are joined as "DOMAIN\name".
 * LookupAccountName turns that name into a SID, and ConvertSidToStringSid gives its text form.
 */
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "platform/src/win32/session_user_win32.h"

namespace plat::win32 {
namespace {

constexpr DWORD kErrorNoSuchLogonSession = 1312;

// A null pointer is skipped, so both WTS buffers can be freed on any path.
template <typename T>
void FreeWts(T* memory) {
    if (memory)
        ::WTSFreeMemory(memory);
}

}  // namespace

DWORD SessionUser(std::wstring* sid, std::wstring* accountName) {
    ::DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session))
        return ::GetLastError();
    LPWSTR name = nullptr;
    LPWSTR domain = nullptr;
    ::DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &name,
                                       &bytes)) {
        return ::GetLastError();
    }
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSDomainName, &domain,
                                       &bytes)) {
        const DWORD error = ::GetLastError();
        FreeWts(name);
        return error;
    }
    // The account is built before the WTS buffers are freed. An empty domain gives the bare name.
    const std::wstring account =
        (domain && *domain ? std::wstring(domain) + L"\\" : std::wstring()) + Field(name);
    const bool nobody = !name || !*name;
    FreeWts(name);
    FreeWts(domain);
    // An empty or missing user name means no one is logged on to the session.
    if (nobody)
        return kErrorNoSuchLogonSession;

    // SECURITY_MAX_SID_SIZE fits any SID, so one lookup call is enough. The domain buffer holds
    // 256 characters; a lookup that fails returns its error.
    std::vector<BYTE> sidBytes(SECURITY_MAX_SID_SIZE);
    ::DWORD sidSize = static_cast<::DWORD>(sidBytes.size());
    std::vector<wchar_t> domainName(256);
    ::DWORD domainSize = static_cast<::DWORD>(domainName.size());
    SID_NAME_USE use;
    if (!::LookupAccountNameW(nullptr, account.c_str(), sidBytes.data(), &sidSize,
                              domainName.data(), &domainSize, &use)) {
        return ::GetLastError();
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sidBytes.data(), &text))
        return ::GetLastError();
    *sid = text;
    ::LocalFree(text);
    if (accountName)
        *accountName = account;
    return 0;
}

}  // namespace plat::win32
