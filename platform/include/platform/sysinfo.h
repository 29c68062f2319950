// System information: the emulated Windows version (as the version resource of
// "kernel32.dll" and the system report it), the native processor architecture
// and the processor feature bits.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

constexpr WORD kProcessorArchitectureIntel = 0;
constexpr WORD kProcessorArchitectureArm64 = 12;
constexpr WORD kProcessorArchitectureIa64 = 6;
constexpr WORD kProcessorArchitectureAmd64 = 9;

constexpr DWORD kErrorResourceTypeNotFound = 1813;

// One entry of a version resource's string tables ("\StringFileInfo\<translation>\<name>").
struct VersionString {
    DWORD translation = 0;  // language << 16 | code page
    std::wstring name;      // "CompanyName", "FileDescription", "ProductVersion" ...
    std::wstring value;
};

struct FileVersionInfo {
    DWORD fileVersionMS = 0;  // major << 16 | minor
    DWORD fileVersionLS = 0;  // build << 16 | revision
    DWORD productVersionMS = 0;
    DWORD productVersionLS = 0;
    WORD language = 0;  // "\VarFileInfo\Translation"
    WORD codePage = 0;
    std::vector<VersionString> strings;
};

struct OsVersionInfo {
    DWORD majorVersion = 0;
    DWORD minorVersion = 0;
    DWORD buildNumber = 0;
};

// Version resource of a system file. "kernel32.dll" (any folder) gives the
// emulated version; another existing file has no version resource (1813);
// a missing one gives 2.
DWORD GetFileVersion(const std::wstring& file, FileVersionInfo* info);

// VerQueryValueW of a string: `subBlock` is "\StringFileInfo\<translation as 8 hexadecimal
// digits>\<name>" (digits and name compared without regard to case). True with the value,
// false when the resource has no such entry.
bool VerQueryString(const FileVersionInfo& info, const std::wstring& subBlock, std::wstring* value);

// The emulated Windows version: the state folder's setting when one is made
// (sim::SetWindowsVersion), else the configuration's ("10.0.19045.1").
OsVersionInfo GetOsVersion();

// Architecture of the processor (kProcessorArchitecture*).
WORD NativeProcessorArchitecture();

// EDX of CPUID leaf 1; the configuration's override when set; 0 when the
// processor has no CPUID.
DWORD CpuidEdxLeaf1();

}  // namespace plat
