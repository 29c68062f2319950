/*
 * Wraps the platform INI routines for one file whose path is fixed at construction, either the
 * full path given or the name added to the program folder. Strings and signed integers go straight
 * to the platform. Unsigned values are read as text and parsed here, and every numeric write
 * formats the number as text and passes it through WriteString.
 */
#include "common/ini_file.h"

#include <cmath>
#include <cwchar>
#include <limits>

#include "platform/format.h"
#include "platform/fs.h"
#include "platform/ini.h"

using SOUI::SStringW;

namespace {

plat::fs::Path ToPath(const SStringW& path) {
    return plat::fs::Path(path.str());
}

}  // namespace

CIniFile::CIniFile(const SStringW& name, bool fullPath)
    : m_strPath(fullPath ? name : SStringW(plat::fs::ExeDir()) + name) {}

SStringW CIniFile::GetString(const SStringW& section, const SStringW& key,
                             const SStringW& defaultValue) const {
    return SStringW(plat::ini::GetString(section.c_str(), key.c_str(), defaultValue.c_str(),
                                         kValueBufferSize, ToPath(m_strPath)));
}

int CIniFile::GetInt(const SStringW& section, const SStringW& key, int defaultValue) const {
    return plat::ini::GetInt(section.c_str(), key.c_str(), defaultValue, ToPath(m_strPath));
}

unsigned CIniFile::GetUInt(const SStringW& section, const SStringW& key,
                           unsigned defaultValue) const {
    // The default goes in as text, so a missing key parses back to defaultValue itself.
    const SStringW defaultText(plat::FormatW(L"%u", defaultValue));
    const SStringW text = GetString(section, key, defaultText);
    // _wtof: leading number or 0.
    const double value = std::wcstod(text.c_str(), nullptr);
    // NaN, infinity, negatives and values at or above UINT_MAX + 1 return the default. Text with
    // no leading number parses as 0, not as the default, and fractions are truncated: "12.9" gives
    // 12.
    if (!std::isfinite(value) || value < 0 ||
        value >= static_cast<double>(std::numeric_limits<unsigned>::max()) + 1.0) {
        return defaultValue;
    }
    return static_cast<unsigned>(value);
}

bool CIniFile::WriteString(const SStringW& section, const SStringW& key,
                           const SStringW& value) const {
    return plat::ini::WriteString(section.c_str(), key.c_str(), value.c_str(), ToPath(m_strPath)) ==
           0;
}

bool CIniFile::WriteInt(const SStringW& section, const SStringW& key, int value) const {
    return WriteString(section, key, SStringW(plat::FormatW(L"%d", value)));
}

bool CIniFile::WriteFloat(const SStringW& section, const SStringW& key, double value) const {
    // %f keeps six decimals: 1.5 is stored as "1.500000".
    return WriteString(section, key, SStringW(plat::FormatW(L"%f", value)));
}

bool CIniFile::WriteUInt(const SStringW& section, const SStringW& key, unsigned value) const {
    return WriteString(section, key, SStringW(plat::FormatW(L"%u", value)));
}
