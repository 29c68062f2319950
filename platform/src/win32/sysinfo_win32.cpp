// Version resources through the version API, the system version through RtlGetVersion (which,
// unlike GetVersionEx, does not depend on the program's manifest), the architecture through
// GetNativeSystemInfo.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <cwchar>
#include <vector>

#include "platform/errors.h"
#include "platform/sysinfo.h"

namespace plat {
namespace {

// The names of the string tables that programs read.
constexpr const wchar_t* kStringNames[] = {
    L"Comments",     L"CompanyName",    L"FileDescription", L"FileVersion",
    L"InternalName", L"LegalCopyright", L"LegalTrademarks", L"OriginalFilename",
    L"PrivateBuild", L"ProductName",    L"ProductVersion",  L"SpecialBuild",
};

// The strings of every translation the resource lists.
void ReadStrings(const std::vector<BYTE>& data, const WORD* translations, UINT bytes,
                 FileVersionInfo* info) {
    // Each translation entry is a pair of WORDs (language, code page), and the test admits only
    // whole pairs: 8 bytes give i = 0 and i = 4, so two translations, and any odd trailing bytes
    // are ignored.
    for (UINT i = 0; i + 2 * sizeof(WORD) <= bytes; i += 2 * sizeof(WORD)) {
        const WORD language = translations[i / sizeof(WORD)];
        const WORD codePage = translations[i / sizeof(WORD) + 1];
        wchar_t prefix[40];
        // Each WORD is printed as four lowercase hex digits, so language 0x0409 with code page
        // 0x04B0 gives the block "\StringFileInfo\040904b0\".
        std::swprintf(prefix, 40, L"\\StringFileInfo\\%04x%04x\\", language, codePage);
        for (const wchar_t* name : kStringNames) {
            wchar_t* text = nullptr;
            UINT len = 0;
            const std::wstring block = std::wstring(prefix) + name;
            // A name absent from this translation's table fails the query and is skipped, so the
            // result holds only the strings the resource has.
            if (::VerQueryValueW(data.data(), block.c_str(), reinterpret_cast<void**>(&text),
                                 &len) &&
                text) {
                // The key packs the language into the high 16 bits and the code page into the low
                // 16. len can count the terminating zero, so wcsnlen cuts the copy at the first
                // zero; a len of 0 gives an empty string.
                info->strings.push_back({static_cast<DWORD>(language) << 16 | codePage, name,
                                         std::wstring(text, len ? wcsnlen(text, len) : 0)});
            }
        }
    }
}

}  // namespace

DWORD GetFileVersion(const std::wstring& file, FileVersionInfo* info) {
    // A null info is refused before the file is touched.
    if (!info)
        return kErrorInvalidParameter;
    ::DWORD ignored = 0;
    // A size of 0 means there is no version resource or the file could not be read; the system's
    // error code is passed back as is.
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
    // info is overwritten only once the fixed block is found, so every earlier failure leaves the
    // caller's data untouched.
    info->fileVersionMS = fixed->dwFileVersionMS;
    info->fileVersionLS = fixed->dwFileVersionLS;
    info->productVersionMS = fixed->dwProductVersionMS;
    info->productVersionLS = fixed->dwProductVersionLS;
    WORD* translation = nullptr;
    // The translation table is optional. When it holds at least one pair, the first pair becomes
    // the reported language and code page, and all pairs are searched for strings.
    if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &len) &&
        translation && len >= 2 * sizeof(WORD)) {
        info->language = translation[0];
        info->codePage = translation[1];
        ReadStrings(data, translation, len, info);
    }
    return 0;
}

OsVersionInfo GetOsVersion() {
    OsVersionInfo info;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    // GetModuleHandleW does not load the module; if it or the export is missing, fn stays null.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto fn = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                          reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                    : nullptr;
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    // A status of 0 is success; on failure the version fields keep their defaults from
    // OsVersionInfo.
    if (fn && fn(&v) == 0) {
        info.majorVersion = v.dwMajorVersion;
        info.minorVersion = v.dwMinorVersion;
        info.buildNumber = v.dwBuildNumber;
    }
    return info;
}

// This is the machine's architecture, not the process's: a 32-bit process on 64-bit Windows sees
// the 64-bit value.
WORD NativeProcessorArchitecture() {
    SYSTEM_INFO si{};
    ::GetNativeSystemInfo(&si);
    return si.wProcessorArchitecture;
}

}  // namespace plat
