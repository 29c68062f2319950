/*
 * Builds the version record at compile time. The four project numbers are packed two per 32-bit
 * word into a VS_FIXEDFILEINFO, and the record, with the version text, is placed in a section of
 * its own. The accessors return the record, or its text widened to a wide string.
 */
#include "common/app_version.h"

#include <string>

#include "brimla_version.h"

namespace {

// The build's project version (top CMakeLists.txt).
constexpr plat::DWORD kMajor = BRIMLA_VERSION_MAJOR;
constexpr plat::DWORD kMinor = BRIMLA_VERSION_MINOR;
constexpr plat::DWORD kBuild = BRIMLA_VERSION_PATCH;
constexpr plat::DWORD kRevision = BRIMLA_VERSION_TWEAK;

// The first number goes in the high 16 bits and the second in the low ones: 1.0 gives 0x00010000,
// and build 3 with revision 0 gives 0x00030000.
constexpr plat::DWORD kVersionMS = (kMajor << 16) | kMinor;
constexpr plat::DWORD kVersionLS = (kBuild << 16) | kRevision;

constexpr plat::DWORD kOsNtWindows32 = 0x00040004u;  // VOS_NT_WINDOWS32
constexpr plat::DWORD kTypeApp = 1;                  // VFT_APP

constexpr VS_FIXEDFILEINFO MakeFixedInfo() {
    VS_FIXEDFILEINFO fixed;
    fixed.dwFileVersionMS = kVersionMS;
    fixed.dwFileVersionLS = kVersionLS;
    fixed.dwProductVersionMS = kVersionMS;
    fixed.dwProductVersionLS = kVersionLS;
    fixed.dwFileFlagsMask = 0x3F;
    fixed.dwFileOS = kOsNtWindows32;
    fixed.dwFileType = kTypeApp;
    return fixed;
}

// Kept in the program file even though only this unit reads it.
__attribute__((section(".brimla_version"), used)) constexpr AppVersionResource kResource = {
    MakeFixedInfo(), BRIMLA_VERSION_TEXT};

}  // namespace

const AppVersionResource& GetAppVersionResource() {
    return kResource;
}

SOUI::SStringW GetAppVersionText() {
    // The text is read up to its NUL.
    const std::string text(kResource.text);
    return SOUI::SStringW(std::wstring(text.begin(), text.end()));  // ASCII
}
