// Access control of files and folders through the security calls of advapi32.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <aclapi.h>
#include <sddl.h>

#include "platform/errors.h"
#include "platform/file_security.h"

namespace plat::security {

DWORD GetFileDacl(const std::wstring& path, std::wstring* sddl) {
    // A null output or an empty path fails before any system call is made.
    if (!sddl || path.empty())
        return kErrorInvalidParameter;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    // Only the DACL is asked for; dacl points into descriptor's memory, so freeing descriptor
    // alone releases both.
    const ::DWORD error =
        ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return error;
    LPWSTR text = nullptr;
    const BOOL ok = ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr);
    // The error is taken before LocalFree runs, because LocalFree may change the last error and
    // the caller must see the conversion's own code.
    const DWORD converted = ok ? 0 : ::GetLastError();
    ::LocalFree(descriptor);
    // On success, text is a LocalAlloc'd string; it is copied into *sddl and then freed.
    if (converted != 0)
        return converted;
    *sddl = text;
    ::LocalFree(text);
    return 0;
}

}  // namespace plat::security
