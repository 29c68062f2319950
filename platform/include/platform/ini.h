// The profile functions (GetPrivateProfileStringW, GetPrivateProfileIntW,
// WritePrivateProfileStringW) with the Windows rules:
//   - section and key names match without regard to ASCII case; the first matching section
//     is the one used, and in it the first matching key; lines starting with ';' are comments;
//   - names and values are trimmed of blanks; reading a string removes one pair of enclosing
//     quotes ('...' or "...");
//   - a missing file, section or key (or a line without '=') gives the default; the default
//     loses its trailing blanks;
//   - the caller's buffer size cuts the value: size 1024 gives at most 1023 characters;
//   - files are in the ANSI code page unless they start with the UTF-16LE byte-order mark,
//     then they are read and written as UTF-16LE; new files are ANSI;
//   - a write creates the file and the section (appended at the end), adds a new key at the end
//     of its section and replaces an existing value in place; the rest of the file is kept
//     byte for byte; a null value deletes the key, a null key deletes the section;
//   - nothing is cached; every call reads or rewrites the file;
//   - calls from several threads and processes are serialised (a process-wide mutex and flock
//     on a lock file ".<name>.lock" next to the file); a write replaces the file through a
//     temporary file and rename, so readers never see a part-written file.
// A relative path is taken from the current folder (Windows would look in its own folder).
#pragma once

#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/types.h"

namespace plat {
namespace ini {

// The value, or the default (null counts as ""), at most size - 1 characters. A null section
// or key gives the default (the listing forms of the Windows call are not offered).
std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                       DWORD size, const fs::Path& path);

// The default when the entry is missing or empty; otherwise the leading number with an
// optional sign, read as Windows reads it: "0x" hexadecimal, "0o" octal, "0b" binary, else
// decimal (a value that does not start with one gives 0). Wraps to 32 bits.
int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue, const fs::Path& path);

// Writes key=value in the section. Returns 0, or the Win32 error (3 when the folder is
// missing, 5 when access is denied, 87 for a null section).
DWORD WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                  const fs::Path& path);

// A file read once for many reads: each answer is the one GetString / GetInt give for the file
// as it was when the snapshot was taken.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const fs::Path& path);
    ~ProfileSnapshot();
    ProfileSnapshot(const ProfileSnapshot&) = delete;
    ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;

    std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                           DWORD size) const;
    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace ini
}  // namespace plat
