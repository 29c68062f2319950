/*
 * Implements the readers declared in pipe_security.h with Win32 security calls. ReadPipeSecurity
 * connects to the pipe as a client, then lists the DACL entries and the mandatory label from the
 * SACL, turning SIDs into text through SidText; CurrentUserSid reads the user SID of the process
 * token the same way. Failures produce an unopened, empty or partly filled result rather than an
 * error.
 */
#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "pipe_security.h"

namespace sdl_test {

namespace {

// Returns "?" when the SID cannot be converted; LocalFree releases the buffer that
// ConvertSidToStringSidA allocates.
std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text))
        return "?";
    std::string out = text;
    ::LocalFree(text);
    return out;
}

}  // namespace

PipeSecurity ReadPipeSecurity(const std::string& pipe) {
    PipeSecurity out;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD start = ::GetTickCount();
    // Unsigned subtraction keeps the 5 s limit correct even if the tick count wraps during the
    // wait.
    while (handle == INVALID_HANDLE_VALUE && ::GetTickCount() - start < 5000) {
        // READ_CONTROL is needed for GetSecurityInfo to read the descriptor through this handle.
        handle = ::CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        // A busy pipe has every instance connected, so WaitNamedPipeA waits up to 100 ms for one.
        // Any other failure, such as a pipe not yet created, retries after 50 ms.
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY)
            ::WaitNamedPipeA(pipe.c_str(), 100);
        else if (handle == INVALID_HANDLE_VALUE)
            ::Sleep(50);
    }
    if (handle == INVALID_HANDLE_VALUE)
        return out;
    out.opened = true;
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // LABEL_SECURITY_INFORMATION returns the mandatory label in sacl. dacl and sacl point into sd,
    // so they are read before sd is freed below.
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION, nullptr, nullptr,
                          &dacl, &sacl, &sd) == ERROR_SUCCESS) {
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            void* ace = nullptr;
            if (!::GetAce(dacl, i, &ace))
                continue;
            const auto* header = static_cast<ACE_HEADER*>(ace);
            // Only access-allowed entries carry a SID here; any other type is recorded by its
            // numeric type.
            if (header->AceType == ACCESS_ALLOWED_ACE_TYPE)
                out.entries.push_back("allow " +
                                      SidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
            else
                out.entries.push_back("other " + std::to_string(header->AceType));
        }
        // Only mandatory-label entries are read; if there were several, the last one would win.
        for (DWORD i = 0; sacl && i < sacl->AceCount; ++i) {
            void* ace = nullptr;
            if (!::GetAce(sacl, i, &ace) ||
                static_cast<ACE_HEADER*>(ace)->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE)
                continue;
            const auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
            out.labelSid = SidText(const_cast<DWORD*>(&label->SidStart));
            out.labelPolicy = label->Mask;
        }
        ::LocalFree(sd);
    }
    ::CloseHandle(handle);
    return out;
}

std::string CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> buf(new BYTE[size ? size : 1]);
    const bool got = size && ::GetTokenInformation(token, TokenUser, buf.get(), size, &size);
    ::CloseHandle(token);
    return got ? SidText(reinterpret_cast<TOKEN_USER*>(buf.get())->User.Sid) : "";
}

}  // namespace sdl_test
#endif  // _WIN32
