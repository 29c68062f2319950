#include "common/encoded_ini_file.h"

#include <utility>

#include "common/ini_file.h"
#include "common/scrambler.h"
#include "common/text_convert.h"

using SOUI::SStringW;

namespace {

constexpr wchar_t kMissing[] = L"\n";

}  // namespace

CEncodedIniFile::CEncodedIniFile(const SStringW& fileName, std::string key)
    : m_strFileName(fileName), m_strKey(std::move(key)) {}

bool CEncodedIniFile::Write(const SStringW& value, const std::string& section,
                            const std::string& key) const {
    const SStringW scrambledSection(XorHexEncodeW(m_strKey, section));
    const SStringW scrambledKey(XorHexEncodeW(m_strKey, key));
    // The ANSI code page, in which Read widens it: the two pages of a Western or Russian system
    // differ, and a name narrowed in the OEM one would come back another name.
    const SStringW scrambledValue(XorHexEncodeW(m_strKey, WideToCipherAnsi(value.str())));
    return CIniFile(m_strFileName, false)
        .WriteString(scrambledSection, scrambledKey, scrambledValue);
}

SStringW CEncodedIniFile::Read(const SStringW& defaultValue, const std::string& section,
                               const std::string& key) const {
    const SStringW scrambledSection(XorHexEncodeW(m_strKey, section));
    const SStringW scrambledKey(XorHexEncodeW(m_strKey, key));
    const SStringW text =
        CIniFile(m_strFileName, false).GetString(scrambledSection, scrambledKey, kMissing);
    if (text == kMissing)
        return defaultValue;
    if (text.IsEmpty())
        return SStringW();
    return SStringW(CipherAnsiToWide(XorHexDecode(m_strKey, WideToCipherAnsi(text.str()))));
}
