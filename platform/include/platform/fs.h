// Files and folders, shaped like the Windows calls the program makes.
//
// Every entry point takes a Path: wide text, or narrow text in the ANSI code page as the
// Windows "A" calls take it; '\' and '/' both separate (a '\' becomes '/'). Results are Win32
// error numbers (0 = success): 2 file not found, 3 path not found (a folder on the way is
// missing), 5 access denied, 32 sharing violation, 183 already exists, ...
//
// Windows sharing, where the program depends on it: a file opened with OpenShared and
// denyDelete cannot be deleted, moved, replaced or written over (error 32) until it is closed,
// as on Windows. Names are case-sensitive here (no emulation of the Windows folding).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace plat {
namespace fs {

class Path {
public:
    Path(const std::wstring& path);  // NOLINT(google-explicit-constructor): call-site text
    Path(std::wstring_view path);    // NOLINT(google-explicit-constructor)
    Path(const wchar_t* path);       // NOLINT(google-explicit-constructor)
    Path(const std::string& path);   // NOLINT(google-explicit-constructor): ANSI code page
    Path(const char* path);          // NOLINT(google-explicit-constructor): ANSI code page

    // A path that is already in the file-system form (UTF-8); only '\' is mapped.
    static Path FromNative(std::string_view native);

    // The file-system form: UTF-8 with '/' separators.
    const std::string& native() const { return m_native; }

private:
    Path() = default;
    std::string m_native;
};

// The running program's file (/proc/self/exe, or Config().exePathOverride when set).
std::wstring ExePath();
// The program's folder with its trailing separator.
std::wstring ExeDir();

// The path of an existing file or folder as the file system names it, whatever spelling led
// there (GetFinalPathNameByHandleW role, on a handle to it): links followed, "." and ".."
// resolved, no trailing separator (but at a root). On Windows short (8.3) names, letter case
// and the "\\?\" prefix are folded too, and the result is "\\?\C:\..." (the call's form).
// 0, or the error of opening it (2 or 3 when it is not there).
DWORD FinalPath(const std::wstring& path, std::wstring* out);

// The folder of a path's last part: the text before its last separator ('\' or '/'),
// separators at its end left out; "." when it has none, the separator alone for a part of the
// root.
std::string ParentOf(std::string_view path);
std::wstring ParentOf(std::wstring_view path);

DWORD SetCurrentDir(const Path& dir);

// True only when the path exists and is of the kind asked for.
bool Exists(const Path& path, bool wantDir);

// One folder: 183 when it exists, 3 when its parent is missing.
DWORD CreateDir(const Path& dir);
// The folder and every missing parent; 0 when it already exists as a folder.
DWORD CreateDirs(const Path& dir);

// One file: 2 missing, 5 a folder or denied, 32 held open without delete sharing.
DWORD DeleteFile(const Path& path);

// MoveFileEx with MOVEFILE_REPLACE_EXISTING: rename, or copy and delete across file systems
// (files only; a folder across file systems gives 17). A file that replaces another takes over
// its permissions (Windows files have no execute bit, so a replaced program stays runnable).
DWORD MoveReplace(const Path& from, const Path& to);

// ReplaceFile role: the replacement file takes the name and the permissions of the replaced
// file, and the replaced file goes to the backup name (on the same file system; a file there
// is replaced). 2 when the replaced or the replacement file is missing, 5 when either is a
// folder, 32 when either is held open without delete sharing. On any failure both files are
// where they were.
DWORD ReplaceFile(const Path& replaced, const Path& replacement, const Path& backup);

// Removes a file or a folder with everything in it; 2 when nothing is there, 32 (nothing
// removed) when a file inside is held open without delete sharing. A link to a folder (a
// junction or a symbolic link), inside or at the path, is removed itself: what it points to
// stays.
DWORD DeleteTree(const Path& path);

struct DirEntry {
    std::wstring name;
    bool isDir = false;
};
// The entries of a folder without "." and "..", in no particular order.
DWORD List(const Path& dir, std::vector<DirEntry>* out);

// The whole file as bytes.
DWORD ReadAll(const Path& path, std::string* out);
// Replaces the file with the bytes: written to a temporary file in the same folder, then
// renamed over the target, so readers see the old or the new content, never a part.
DWORD WriteAll(const Path& path, std::string_view data);

enum class OpenMode {
    kRead,          // OPEN_EXISTING, read
    kCreateAlways,  // CREATE_ALWAYS, write (truncates)
    kOpenAlways,    // OPEN_ALWAYS, read and write from the start
    kAppend,        // OPEN_ALWAYS, every write at the end
};

// An open file. Closing (or destruction) ends the hold of a denyDelete open.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Writes all bytes.
    DWORD Write(const void* data, size_t size);
    DWORD Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Reads up to size bytes; *got 0 at the end of the file.
    DWORD Read(void* data, size_t size, size_t* got);
    DWORD Size(uint64_t* size) const;
    void Close();

private:
    friend DWORD OpenShared(const Path&, OpenMode, bool, File*);
    friend DWORD OpenRegularFile(const Path&, File*);
    int m_fd = -1;
    bool m_held = false;
    uint64_t m_dev = 0;
    uint64_t m_ino = 0;
};

// CreateFile role. denyDelete: the file is held (see above) while this File is open.
DWORD OpenShared(const Path& path, OpenMode mode, bool denyDelete, File* out);

// Opens a regular file for reading, shared as OpenShared's kRead, without ever waiting on what
// the path names: a FIFO, a device or a folder is refused at once (access denied).
DWORD OpenRegularFile(const Path& path, File* out);

}  // namespace fs
}  // namespace plat
