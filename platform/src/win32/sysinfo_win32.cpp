// Version resources through the version API, the system version through RtlGetVersion (which,
// unlike GetVersionEx, does not depend on the program's manifest), the architecture through
// GetNativeSystemInfo.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <vector>

#include "platform/errors.h"
#include "platform/sysinfo.h"

namespace plat {

DWORD GetFileVersion(const std::wstring& file, FileVersionInfo* info) {
    if (!info)
        return kErrorInvalidParameter;
    ::DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return ::GetLastError();
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return ::GetLastError();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) || !fixed)
        return kErrorResourceTypeNotFound;
    *info = FileVersionInfo();
    info->fileVersionMS = fixed->dwFileVersionMS;
    info->fileVersionLS = fixed->dwFileVersionLS;
    info->productVersionMS = fixed->dwProductVersionMS;
    info->productVersionLS = fixed->dwProductVersionLS;
    WORD* translation = nullptr;
    if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &len) &&
        translation && len >= 2 * sizeof(WORD)) {
        info->language = translation[0];
        info->codePage = translation[1];
    }
    return 0;
}

OsVersionInfo GetOsVersion() {
    OsVersionInfo info;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                          reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                    : nullptr;
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (fn && fn(&v) == 0) {
        info.majorVersion = v.dwMajorVersion;
        info.minorVersion = v.dwMinorVersion;
        info.buildNumber = v.dwBuildNumber;
    }
    return info;
}

WORD NativeProcessorArchitecture() {
    SYSTEM_INFO si{};
    ::GetNativeSystemInfo(&si);
    return si.wProcessorArchitecture;
}

}  // namespace plat
