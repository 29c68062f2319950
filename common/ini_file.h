// An INI file read and written through the system's profile functions. Nothing is cached:
// every call goes to the file. Create one on the stack for one or a few calls.
#pragma once

#include "kit/sstring.h"

class CIniFile {
public:
    // Values come back with at most this many characters minus one.
    static constexpr unsigned kValueBufferSize = 1024;

    // fullPath false: the file is the program's folder (with its trailing separator) followed
    // by the name; true: the name is the whole path.
    explicit CIniFile(const SOUI::SStringW& name, bool fullPath = false);
    virtual ~CIniFile() = default;

    const SOUI::SStringW& GetPath() const { return m_strPath; }

    // The value, or the default when the entry (or the file) is missing; cut to 1023
    // characters.
    SOUI::SStringW GetString(const SOUI::SStringW& section, const SOUI::SStringW& key,
                             const SOUI::SStringW& defaultValue) const;
    // The profile integer: the default when the entry is missing or empty, else its leading
    // decimal number (0 when it has none).
    int GetInt(const SOUI::SStringW& section, const SOUI::SStringW& key, int defaultValue) const;
    // The value read as a floating-point number and taken as an unsigned integer (fraction
    // dropped; no number gives 0). A value below 0 or above 4294967295, or not finite, gives
    // the default.
    unsigned GetUInt(const SOUI::SStringW& section, const SOUI::SStringW& key,
                     unsigned defaultValue) const;

    // Writes return true when the file was written.
    bool WriteString(const SOUI::SStringW& section, const SOUI::SStringW& key,
                     const SOUI::SStringW& value) const;
    bool WriteInt(const SOUI::SStringW& section, const SOUI::SStringW& key,
                  int value) const;  // "%d"
    bool WriteFloat(const SOUI::SStringW& section, const SOUI::SStringW& key,
                    double value) const;  // "%f"
    bool WriteUInt(const SOUI::SStringW& section, const SOUI::SStringW& key,
                   unsigned value) const;  // "%u"

private:
    SOUI::SStringW m_strPath;
};
