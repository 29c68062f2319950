// The emulated Windows version: the version resource of "kernel32.dll" and the
// system's own report.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"
#include "platform/src/sim/system_world.h"
#include "platform/sysinfo.h"

namespace plat {
namespace {

// Four numeric parts of a dotted version; any part the text does not give stays zero.
struct Version {
    DWORD part[4] = {};
};

// Reads up to four decimal parts separated by '.', stopping where no digit follows; "10.0.19045.1"
// gives {10, 0, 19045, 1} and "10.0" gives {10, 0, 0, 0}.
Version Parse(const std::string& text) {
    Version v;
    const char* cursor = text.c_str();
    for (int i = 0; i < 4 && *cursor; ++i) {
        char* end = nullptr;
        v.part[i] = static_cast<DWORD>(std::strtoul(cursor, &end, 10));
        if (end == cursor)
            break;
        // A part ended by anything other than '.' is not skipped, so the next strtoul finds no
        // digits and the loop breaks there.
        cursor = *end == '.' ? end + 1 : end;
    }
    return v;
}

// The version from the state folder's system file, else from configuration when that file, or its
// "windowsVersion" key, is missing or empty.
Version Emulated() {
    std::string text;
    {
        // The transaction is scoped so its folder lock is released before the configuration is
        // read and the text parsed.
        simstate::Transaction tx;
        text = tx.Get(simsys::kSystemFile)["windowsVersion"].asString();
    }
    if (text.empty())
        text = Config().windowsVersion;
    return Parse(text);
}

// The string table of the system library, in its one translation (US English, UTF-16).
std::vector<VersionString> Kernel32Strings(const Version& v) {
    const std::wstring number = std::to_wstring(v.part[0]) + L"." + std::to_wstring(v.part[1]) +
                                L"." + std::to_wstring(v.part[2]) + L"." +
                                std::to_wstring(v.part[3]);
    const DWORD translation = 0x040904B0u;
    return {
        {translation, L"CompanyName", L"Microsoft Corporation"},
        {translation, L"FileDescription", L"Windows NT BASE API Client DLL"},
        {translation, L"FileVersion", number + L" (WinBuild.160101.0800)"},
        {translation, L"InternalName", L"kernel32"},
        {translation, L"LegalCopyright", L"\u00A9 Microsoft Corporation. All rights reserved."},
        {translation, L"OriginalFilename", L"kernel32"},
        {translation, L"ProductName", L"Microsoft\u00AE Windows\u00AE Operating System"},
        {translation, L"ProductVersion", number},
    };
}

}  // namespace

DWORD GetFileVersion(const std::wstring& file, FileVersionInfo* info) {
    if (!info)
        return kErrorInvalidParameter;
    // Only the lowercased base name is compared, so "C:\Windows\System32\KERNEL32.DLL" matches as
    // well as "kernel32.dll".
    std::string name = simutil::LowerA(simutil::ToUtf8(file));
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name == "kernel32.dll") {
        const Version v = Emulated();
        *info = FileVersionInfo();
        // Each DWORD holds two 16-bit parts, high word first; 10.0.19045.1 gives fileVersionMS
        // 0x000A0000 and fileVersionLS 0x4A650001.
        info->fileVersionMS = (v.part[0] << 16) | (v.part[1] & 0xFFFF);
        info->fileVersionLS = (v.part[2] << 16) | (v.part[3] & 0xFFFF);
        info->productVersionMS = info->fileVersionMS;
        info->productVersionLS = info->fileVersionLS;
        info->language = 0x0409;
        info->codePage = 1200;
        info->strings = Kernel32Strings(v);
        return 0;
    }
    // Any other file gets no version resource: one that exists gives kErrorResourceTypeNotFound, a
    // missing one kErrorFileNotFound.
    struct stat st;
    if (::stat(simutil::NativePath(file).c_str(), &st) != 0)
        return kErrorFileNotFound;
    return kErrorResourceTypeNotFound;
}

// Only major, minor and build come from the emulated version; its fourth part is not reported.
OsVersionInfo GetOsVersion() {
    const Version v = Emulated();
    OsVersionInfo info;
    info.majorVersion = v.part[0];
    info.minorVersion = v.part[1];
    info.buildNumber = v.part[2];
    return info;
}

}  // namespace plat
