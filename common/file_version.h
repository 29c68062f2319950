// The version resource of the system library ("kernel32.dll"), which carries the Windows
// version, read through the platform's version information.
//
//   CFileVersion version;
//   if (version.Open(nullptr)) text = version.GetFileVersion();   // "10,0,19045,1"
#pragma once

#include <optional>

#include "kit/sstring.h"
#include "platform/sysinfo.h"
#include "platform/types.h"

// The fixed part of a version resource, in the Windows layout.
struct VS_FIXEDFILEINFO {
    plat::DWORD dwSignature = 0xFEEF04BDu;
    plat::DWORD dwStrucVersion = 0x00010000u;
    plat::DWORD dwFileVersionMS = 0;  // major << 16 | minor
    plat::DWORD dwFileVersionLS = 0;  // build << 16 | revision
    plat::DWORD dwProductVersionMS = 0;
    plat::DWORD dwProductVersionLS = 0;
    plat::DWORD dwFileFlagsMask = 0;
    plat::DWORD dwFileFlags = 0;
    plat::DWORD dwFileOS = 0;
    plat::DWORD dwFileType = 0;
    plat::DWORD dwFileSubtype = 0;
    plat::DWORD dwFileDateMS = 0;
    plat::DWORD dwFileDateLS = 0;
};

class CFileVersion {
public:
    // Loads the version resource of "kernel32.dll" and its first translation. The path is
    // not used: the object always describes the system library. False when the resource
    // cannot be read (nothing stays loaded).
    bool Open(const wchar_t* path);
    void Close();
    bool IsOpen() const { return m_block.has_value(); }

    // "%u,%u,%u,%u" of the file version, most significant part first; "" when not open.
    SOUI::SStringW GetFileVersion() const;
    // "%u,%u,%u": the first three numbers of the file version; "" when not open.
    SOUI::SStringW GetShortFileVersion() const;
    // "%u,%u,%u,%u" of the product version; "" when not open.
    SOUI::SStringW GetProductVersion() const;
    // Copies the fixed information; false when not open.
    bool GetFixedInfo(VS_FIXEDFILEINFO& info) const;
    // The value of "\StringFileInfo\%08lx\%s" with the translation (0: the one read at Open)
    // and the name ("CompanyName", "FileDescription", "ProductVersion" ...); "" when not open
    // or when the resource has no such entry.
    SOUI::SStringW GetStringValue(const SOUI::SStringW& name, plat::DWORD translation = 0) const;
    // Language in the high word, code page in the low word; 0 when not open.
    plat::DWORD GetTranslation() const { return m_translation; }

private:
    std::optional<plat::FileVersionInfo> m_block;
    plat::DWORD m_translation = 0;
};
