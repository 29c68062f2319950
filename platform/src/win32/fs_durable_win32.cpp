// Write-through moves and writes through the Win32 file calls: MoveFileExW with
// MOVEFILE_WRITE_THROUGH, FlushFileBuffers before a written file takes its name.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/fs_durable.h"

namespace plat {
namespace fs {
namespace {

std::wstring DurableWide(const Path& path) {
    return win32::Wide(path.native());
}

// Every move here adds MOVEFILE_WRITE_THROUGH, so MoveFileExW returns only once the move is on
// disk; the result is 0 or the last error.
DWORD MoveThrough(const std::wstring& from, const std::wstring& to, ::DWORD flags) {
    return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ::GetLastError();
}

// True only for an existing folder; a path whose attributes cannot be read counts as not a folder.
bool IsDurableFolder(const std::wstring& path) {
    const ::DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

DWORD MoveWriteThrough(const Path& from, const Path& to) {
    return MoveThrough(DurableWide(from), DurableWide(to), MOVEFILE_REPLACE_EXISTING);
}

// Replaces the file by two write-through moves: first the replaced file goes to the backup name,
// then the replacement takes the replaced file's name.
DWORD ReplaceWriteThrough(const Path& replaced, const Path& replacement, const Path& backup) {
    const std::wstring target = DurableWide(replaced);
    const std::wstring source = DurableWide(replacement);
    const std::wstring kept = DurableWide(backup);
    // A missing replacement fails here, before the replaced file is moved, so nothing changes.
    if (::GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ::GetLastError();
    // A folder at any of the three names is refused before anything moves.
    if (IsDurableFolder(target) || IsDurableFolder(source) || IsDurableFolder(kept))
        return kErrorAccessDenied;
    if (const DWORD e = MoveThrough(target, kept, MOVEFILE_REPLACE_EXISTING))
        return e;
    if (const DWORD e = MoveThrough(source, target, MOVEFILE_REPLACE_EXISTING)) {
        // The result of this restore is not checked; the caller gets the second move's error.
        MoveThrough(kept, target, 0);  // the replaced file back under its name
        return e;
    }
    return 0;
}

// GENERIC_WRITE is asked for because FlushFileBuffers needs write access; sharing every mode lets
// it flush a file that others hold open.
DWORD FlushFile(const Path& path) {
    HANDLE file = ::CreateFileW(DurableWide(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    const DWORD result = ::FlushFileBuffers(file) ? 0 : ::GetLastError();
    ::CloseHandle(file);
    return result;
}

DWORD WriteAllFlushed(const Path& path, std::string_view data) {
    const std::wstring target = DurableWide(path);
    if (IsDurableFolder(target))
        return kErrorAccessDenied;
    // The temporary name is the target plus ".tmp" and the process id, for example "a.txt.tmp4120"
    // for "a.txt" in process 4120.
    const std::wstring temp = target + L".tmp" + std::to_wstring(::GetCurrentProcessId());
    // CREATE_ALWAYS truncates any leftover file of that name, and sharing 0 keeps others out while
    // the data is written.
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD result = 0;
    while (!data.empty() && !result) {
        // WriteFile takes a DWORD count, so the data goes in chunks of at most 1 << 30 bytes; 2.5
        // GiB is written as 1, 1 and 0.5 GiB.
        const ::DWORD chunk = static_cast<::DWORD>(std::min<size_t>(data.size(), 1u << 30));
        ::DWORD written = 0;
        if (!::WriteFile(file, data.data(), chunk, &written, nullptr))
            result = ::GetLastError();
        // Only what was written is dropped, so a short write leaves the rest for the next round.
        data.remove_prefix(written);
    }
    // The data is flushed before the rename, so the target name never points at data that is not
    // yet on disk.
    if (!result && !::FlushFileBuffers(file))
        result = ::GetLastError();
    ::CloseHandle(file);
    if (!result)
        result = MoveThrough(temp, target, MOVEFILE_REPLACE_EXISTING);
    // After any failure, including the move's, the temporary file is deleted and the target keeps
    // its old content.
    if (result)
        ::DeleteFileW(temp.c_str());
    return result;
}

}  // namespace fs
}  // namespace plat
