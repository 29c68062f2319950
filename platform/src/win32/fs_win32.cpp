// Files and folders through the Win32 file calls. A Path keeps UTF-8 with '/' (which every
// "W" call accepts); File keeps a C runtime descriptor over the Win32 handle.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <utility>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace plat {
namespace fs {
namespace {

std::wstring W(const Path& path) {
    return win32::Wide(path.native());
}

DWORD Attributes(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit among them, so it is excluded
// first.
bool IsDir(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD LastError() {
    return ::GetLastError();
}

// A junction or a symbolic link: removed itself, never what it points to.
bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The error of a failed call; a failure the system gave no number for is still one.
DWORD FailedWith(DWORD fallback) {
    const DWORD err = LastError();
    return err != 0 ? err : fallback;
}

// Whether some file below (or at) `path` cannot be deleted now (held open without sharing).
// A link is looked at, not followed.
bool TreeHasHeldFile(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    // A link to a folder is not entered: RemoveTree deletes only the link, so what lies behind it
    // cannot block the delete.
    if (IsLink(attributes) && IsDir(attributes))
        return false;
    if (!IsDir(attributes)) {
        // DELETE access is asked for while sharing everything, so only a holder that did not share
        // delete makes the open fail with a sharing violation; other failures, such as not found,
        // do not count as held.
        HANDLE h = ::CreateFileW(path.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return ::GetLastError() == kErrorSharingViolation;
        ::CloseHandle(h);
        return false;
    }
    std::vector<DirEntry> entries;
    // A folder that cannot be listed yields no entries (List clears them first) and so counts as
    // having no held file.
    List(Path(path), &entries);
    for (const auto& e : entries) {
        if (TreeHasHeldFile(path + L"/" + e.name))
            return true;
    }
    return false;
}

// Deletes depth first, every entry of a folder before the folder itself; the first error stops the
// walk and is returned, and whatever was already deleted stays deleted.
DWORD RemoveTree(const std::wstring& path) {
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    // The read-only flag is cleared first, because a read-only file or folder cannot be deleted.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!IsDir(attributes))
        return ::DeleteFileW(path.c_str()) ? 0 : FailedWith(kErrorAccessDenied);
    // A junction or a link to a folder goes as an empty folder would: its target and the
    // files there stay.
    if (!IsLink(attributes)) {
        std::vector<DirEntry> entries;
        List(Path(path), &entries);
        for (const auto& e : entries) {
            if (const DWORD err = RemoveTree(path + L"/" + e.name))
                return err;
        }
    }
    // The folder is empty by now; kErrorDirNotEmpty is used only when the system reports no error
    // number.
    return ::RemoveDirectoryW(path.c_str()) ? 0 : FailedWith(kErrorDirNotEmpty);
}

// Maps each mode to access and disposition: kRead opens an existing file read-only, kCreateAlways
// creates or truncates it for writing, kOpenAlways opens or creates it for read and write, and
// kAppend opens or creates it so that writes go to the end. Read and write are always shared;
// delete is shared unless denyDelete is set, which keeps others from deleting or renaming the file
// while it is open.
HANDLE OpenHandle(const std::wstring& path, OpenMode mode, bool denyDelete) {
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case OpenMode::kRead:
            break;
        case OpenMode::kCreateAlways:
            access = GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
        case OpenMode::kOpenAlways:
            access = GENERIC_READ | GENERIC_WRITE;
            disposition = OPEN_ALWAYS;
            break;
        case OpenMode::kAppend:
            access = FILE_APPEND_DATA | SYNCHRONIZE;
            disposition = OPEN_ALWAYS;
            break;
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (denyDelete ? 0 : FILE_SHARE_DELETE);
    return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// The Win32 handle under a C runtime descriptor; the descriptor owns it, so the handle must not be
// closed separately.
HANDLE Os(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

// A configured exePathOverride, read as a native path, takes the place of the module's own path.
std::wstring ExePath() {
    const std::string over = Config().exePathOverride;
    if (!over.empty())
        return Utf8ToWide(Path::FromNative(over).native());
    return win32::ModulePath();
}

DWORD FinalPath(const std::wstring& path, std::wstring* out) {
    // The text as given: a Path would turn "\\?\" into "//?/".
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as files.
    if (h == INVALID_HANDLE_VALUE)
        return FailedWith(kErrorFileNotFound);
    std::wstring text(MAX_PATH, L'\0');
    DWORD error = 0;
    // On success GetFinalPathNameByHandleW returns the length without the terminator; when the
    // buffer is too small it returns the size it needs, terminator included. For a 300-character
    // path, the first call with 260 returns 301, the buffer grows to 301, and the next call
    // returns 300.
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(h, text.data(), static_cast<DWORD>(text.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) {
            error = FailedWith(kErrorInvalidParameter);
            break;
        }
        if (n < text.size()) {  // the length without the terminator
            text.resize(n);
            break;
        }
        text.resize(n);  // the size it needs, with the terminator
    }
    ::CloseHandle(h);
    // *out stays untouched on failure.
    if (error == 0)
        *out = std::move(text);
    return error;
}

DWORD SetCurrentDir(const Path& dir) {
    return ::SetCurrentDirectoryW(W(dir).c_str()) ? 0 : LastError();
}

// True only if the path exists and is of the kind asked for, so a file asked for as a folder gives
// false.
bool Exists(const Path& path, bool wantDir) {
    const DWORD attributes = Attributes(W(path));
    return attributes != INVALID_FILE_ATTRIBUTES && IsDir(attributes) == wantDir;
}

DWORD CreateDir(const Path& dir) {
    return ::CreateDirectoryW(W(dir).c_str(), nullptr) ? 0 : LastError();
}

// Creates each prefix ending before a '/' in turn, then the whole path. For "C:/a/b": the prefix
// "C:" is a drive and is skipped, then "C:/a" is created, then "C:/a/b". An empty piece, as in
// "a//b", ends in '/' and is skipped.
DWORD CreateDirs(const Path& dir) {
    const std::string& native = dir.native();
    if (native.empty())
        return kErrorPathNotFound;
    size_t pos = 0;
    while (true) {
        pos = native.find('/', pos + 1);
        const std::string prefix = native.substr(0, pos);
        const bool drive = prefix.size() == 2 && prefix[1] == ':';
        if (!prefix.empty() && prefix.back() != '/' && !drive) {
            const std::wstring wide = win32::Wide(prefix);
            if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
                const DWORD err = LastError();
                // A folder that already exists is fine; any other error stops the walk.
                if (err != kErrorAlreadyExists)
                    return err;
                // A file in the way: on the path it hides a folder, at the end it is the name.
                if (!IsDir(Attributes(wide)))
                    return pos == std::string::npos ? kErrorAlreadyExists : kErrorPathNotFound;
            }
        }
        if (pos == std::string::npos)
            break;
    }
    return 0;
}

DWORD DeleteFile(const Path& path) {
    return ::DeleteFileW(W(path).c_str()) ? 0 : LastError();
}

// MOVEFILE_COPY_ALLOWED lets a move to another volume go as a copy and a delete; an existing
// target is replaced.
DWORD MoveReplace(const Path& from, const Path& to) {
    return ::MoveFileExW(W(from).c_str(), W(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)
               ? 0
               : LastError();
}

// ReplaceFileW keeps the replaced file under the backup name; REPLACEFILE_IGNORE_MERGE_ERRORS lets
// the replace go on when attributes or access lists cannot be merged.
DWORD ReplaceFile(const Path& replaced, const Path& replacement, const Path& backup) {
    const std::wstring target = W(replaced);
    const std::wstring kept = W(backup);
    if (::ReplaceFileW(target.c_str(), W(replacement).c_str(), kept.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return 0;
    const DWORD err = LastError();
    // The replaced file went to the backup name but the replacement did not follow: it goes
    // back, so a failure leaves both files where they were.
    if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        ::MoveFileExW(kept.c_str(), target.c_str(), 0);
    return err;
}

DWORD DeleteTree(const Path& path) {
    // "link/" would name the folder a link points to; a drive's root keeps its separator.
    std::wstring wide = W(path);
    // "C:/x/" becomes "C:/x", while "C:/" keeps its slash because the character before it is ':'.
    while (wide.size() > 1 && wide.back() == L'/' && wide[wide.size() - 2] != L':')
        wide.pop_back();
    if (Attributes(wide) == INVALID_FILE_ATTRIBUTES)
        return kErrorFileNotFound;
    // The whole tree is checked before anything is removed, so a file held open fails the call
    // with nothing deleted.
    if (TreeHasHeldFile(wide))
        return kErrorSharingViolation;
    return RemoveTree(wide);
}

// *out is cleared first; "." and ".." are left out; ERROR_FILE_NOT_FOUND from the first find
// counts as an empty listing rather than an error.
DWORD List(const Path& dir, std::vector<DirEntry>* out) {
    out->clear();
    WIN32_FIND_DATAW data;
    HANDLE h = ::FindFirstFileW((W(dir) + L"/*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = LastError();
        return err == ERROR_FILE_NOT_FOUND ? 0 : err;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out->push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(h, &data));
    ::FindClose(h);
    return 0;
}

// Reads in 64 KiB pieces until Read gives 0 bytes, which is the end of the file; after an error,
// *out holds what was read up to then.
DWORD ReadAll(const Path& path, std::string* out) {
    File file;
    if (const DWORD err = OpenShared(path, OpenMode::kRead, false, &file))
        return err;
    out->clear();
    char buf[65536];
    for (;;) {
        size_t got = 0;
        if (const DWORD err = file.Read(buf, sizeof buf, &got))
            return err;
        if (got == 0)
            return 0;
        out->append(buf, got);
    }
}

// Writes to a temporary file and moves it over the target, so the target holds either its old
// content or all of the new. The temporary name adds the process id and a counter, for example
// "a.txt.tmp4120-0"; the atomic counter keeps the threads of one process apart.
DWORD WriteAll(const Path& path, std::string_view data) {
    static std::atomic<unsigned> counter{0};
    const std::string temp = path.native() + ".tmp" + std::to_string(::GetCurrentProcessId()) +
                             "-" + std::to_string(counter++);
    {
        // The File is closed at the end of this block, so its handle is released before the move.
        File file;
        if (const DWORD err =
                OpenShared(Path::FromNative(temp), OpenMode::kCreateAlways, false, &file))
            return err;
        if (const DWORD err = file.Write(data)) {
            // Closing first makes the delete take effect at once; with delete shared, deleting an
            // open file only marks it for removal when it is closed.
            file.Close();
            ::DeleteFileW(win32::Wide(temp).c_str());
            return err;
        }
    }
    if (const DWORD err = MoveReplace(Path::FromNative(temp), path)) {
        ::DeleteFileW(win32::Wide(temp).c_str());
        return err;
    }
    return 0;
}

File::~File() {
    Close();
}

// The source is left with no descriptor, so its destructor closes nothing.
File::File(File&& other) noexcept : m_fd(other.m_fd), m_held(other.m_held) {
    other.m_fd = -1;
    other.m_held = false;
}

File& File::operator=(File&& other) noexcept {
    // A self-move would otherwise close the descriptor it is about to keep.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_held = other.m_held;
        other.m_fd = -1;
        other.m_held = false;
    }
    return *this;
}

// Loops until every byte is written, in chunks of at most 1 GiB (0x40000000) because WriteFile
// takes a DWORD count; a short write goes on from where it stopped.
DWORD File::Write(const void* data, size_t size) {
    if (m_fd < 0)
        return kErrorInvalidHandle;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        ::DWORD written = 0;
        if (!::WriteFile(Os(m_fd), p, chunk, &written, nullptr))
            return LastError();
        p += written;
        size -= written;
    }
    return 0;
}

// A single ReadFile of at most 1 GiB, which may give fewer bytes than asked; *got of 0 with no
// error means the end of the file.
DWORD File::Read(void* data, size_t size, size_t* got) {
    *got = 0;
    if (m_fd < 0)
        return kErrorInvalidHandle;
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    ::DWORD read = 0;
    if (!::ReadFile(Os(m_fd), data, chunk, &read, nullptr))
        return LastError();
    *got = read;
    return 0;
}

// *size is 0 after any failure.
DWORD File::Size(uint64_t* size) const {
    *size = 0;
    if (m_fd < 0)
        return kErrorInvalidHandle;
    LARGE_INTEGER li;
    if (!::GetFileSizeEx(Os(m_fd), &li))
        return LastError();
    *size = static_cast<uint64_t>(li.QuadPart);
    return 0;
}

void File::Close() {
    if (m_fd < 0)
        return;
    ::_close(m_fd);  // closes the Win32 handle too
    m_fd = -1;
    m_held = false;
}

// Any file *out already holds is closed first, so a failure leaves *out closed. A folder is
// refused before it is opened.
DWORD OpenShared(const Path& path, OpenMode mode, bool denyDelete, File* out) {
    out->Close();
    const std::wstring wide = W(path);
    if (IsDir(Attributes(wide)))
        return kErrorAccessDenied;
    HANDLE h = OpenHandle(wide, mode, denyDelete);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    // When no descriptor can be made, the handle is still owned here and is closed before the
    // error is returned.
    if (fd < 0) {
        ::CloseHandle(h);
        return kErrorNotEnoughMemory;
    }
    out->m_fd = fd;
    // m_held records whether others are kept from deleting the file.
    out->m_held = denyDelete;
    return 0;
}

// Opens the file for reading with delete shared, then checks its type.
DWORD OpenRegularFile(const Path& path, File* out) {
    if (const DWORD err = OpenShared(path, OpenMode::kRead, false, out))
        return err;
    // A disk file, not a pipe, a console or another device (opening one does not wait).
    if (::GetFileType(Os(out->m_fd)) != FILE_TYPE_DISK) {
        out->Close();
        return kErrorAccessDenied;
    }
    return 0;
}

}  // namespace fs
}  // namespace plat
