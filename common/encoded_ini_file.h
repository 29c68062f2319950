// Scrambled entries of an INI file in the program folder: the section name, the key name and
// the value are each stored as the upper-case hexadecimal text of the scrambler
// (XorHexEncode with the store's key). Plain and scrambled entries live side by side.
#pragma once

#include <string>

#include "kit/sstring.h"

class CEncodedIniFile {
public:
    // fileName is relative to the program folder ("user.ini"); key is the scrambler key (every
    // user of the store passes StoreKey()).
    CEncodedIniFile(const SOUI::SStringW& fileName, std::string key);

    // Writes the value (ANSI code page bytes, scrambled); true when the file was written.
    bool Write(const SOUI::SStringW& value, const std::string& section,
               const std::string& key) const;

    // The default, unchanged, when the entry is missing; "" when it is present but empty or
    // no valid scrambled text; otherwise the value (ANSI code page, up to its first zero byte).
    //
    // Missing and empty are told apart by reading with a default of a single line feed: a
    // value read from an INI file never holds a line break, so no stored entry can equal it.
    SOUI::SStringW Read(const SOUI::SStringW& defaultValue, const std::string& section,
                        const std::string& key) const;

private:
    SOUI::SStringW m_strFileName;
    std::string m_strKey;
};
