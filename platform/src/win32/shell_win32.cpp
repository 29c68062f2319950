// The shell hand-over through ShellExecuteExW with the "open" verb: no parameters, no
// command line, no user interface of its own on failure.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <shellapi.h>

#include "platform/errors.h"
#include "platform/shell.h"

namespace plat::shell {

void SetOpenerForTest(const std::wstring&) {}

DWORD Open(const std::wstring& target) {
    if (!IsWebAddress(target)) {
        if (!IsFullPath(target))
            return kErrorInvalidParameter;
        if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
            return kErrorFileNotFound;
    }
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        const DWORD error = ::GetLastError();
        return error != 0 ? error : kErrorAccessDenied;
    }
    return 0;
}

}  // namespace plat::shell
