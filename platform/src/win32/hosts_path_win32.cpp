// The folder of the hosts file is the TCP/IP stack's DataBasePath (a value of HKLM that only
// administrators may write), normally "%SystemRoot%\System32\drivers\etc". %SystemRoot% is
// taken from the system, not from the environment; a value naming any other variable, or none,
// gives the usual folder.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <string>

#include "platform/config.h"
#include "platform/src/net/hosts_file.h"
#include "platform/text.h"

namespace plat::net::detail {

namespace {

constexpr wchar_t kTcpipParametersKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
constexpr wchar_t kSystemRootVariable[] = L"%SystemRoot%";

std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return L"C:\\Windows";
    return std::wstring(folder, length);
}

// The stack's DataBasePath as written; empty when it cannot be read.
std::wstring DataBasePath() {
    ::DWORD bytes = 0;
    const ::DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kTcpipParametersKey, L"DataBasePath", flags, nullptr,
                       nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t) || bytes > 32768 * sizeof(wchar_t))
        return std::wstring();
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kTcpipParametersKey, L"DataBasePath", flags, nullptr,
                       value.data(), &bytes) != ERROR_SUCCESS)
        return std::wstring();
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}

std::wstring HostsFolder() {
    std::wstring folder = DataBasePath();
    const size_t rootLength = sizeof kSystemRootVariable / sizeof kSystemRootVariable[0] - 1;
    if (folder.size() >= rootLength &&
        ::CompareStringOrdinal(folder.c_str(), static_cast<int>(rootLength), kSystemRootVariable,
                               static_cast<int>(rootLength), TRUE) == CSTR_EQUAL)
        folder = WindowsFolder() + folder.substr(rootLength);
    if (folder.empty() || folder.find(L'%') != std::wstring::npos)
        folder = WindowsFolder() + L"\\System32\\drivers\\etc";
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

}  // namespace

std::string SystemHostsFile() {
    const std::string configured = Config().hostsFile;
    if (!configured.empty())
        return configured;
    return WideToUtf8(HostsFolder() + L"\\hosts");
}

}  // namespace plat::net::detail
