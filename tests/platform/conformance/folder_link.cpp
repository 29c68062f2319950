#include "tests/platform/conformance/folder_link.h"

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <winioctl.h>

#include <cstring>
#include <vector>
#else
#include <unistd.h>
#endif

namespace conformance {

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::wstring Backslashed(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// A junction: a folder whose mount-point reparse data names the target.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return false;
    HANDLE h = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ::RemoveDirectoryW(link.c_str());
        return false;
    }
    const std::wstring substitute = L"\\??\\" + target;
    const auto substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // Tag, data length, reserved; the names' offsets and lengths; the substitute name and an
    // empty print name, each with its terminator.
    const WORD dataBytes = 8 + substituteBytes + 2 * sizeof(wchar_t);
    std::vector<BYTE> buffer(8 + dataBytes, 0);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD fields[6] = {
        dataBytes, 0, 0, substituteBytes, static_cast<WORD>(substituteBytes + sizeof(wchar_t)), 0};
    std::memcpy(buffer.data(), &tag, 4);
    std::memcpy(buffer.data() + 4, fields, sizeof fields);
    std::memcpy(buffer.data() + 16, substitute.data(), substituteBytes);
    DWORD returned = 0;
    const BOOL ok =
        ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    ::CloseHandle(h);
    if (!ok)
        ::RemoveDirectoryW(link.c_str());
    return ok != FALSE;
}

// Wine's path of the host's file system for a path of its own.
std::wstring HostPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixName ? unixName(path.c_str()) : nullptr;
    if (!name)
        return std::wstring();
    std::wstring host = Wide(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return host;
}

// Starts a program of the host (Wine starts one by its path) and waits until `done` holds or
// a minute has passed: Wine gives no exit code of a host program, nor waits for its end.
template <typename Done>
bool RunHost(const wchar_t* program, std::vector<std::wstring> arguments, Done done) {
    std::wstring command = program;
    for (std::wstring& argument : arguments) {
        if (argument.empty())
            return false;
        command += L" \"" + argument + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const std::wstring path = std::wstring(L"Z:\\bin\\") + program;
    if (!::CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    for (int i = 0; i < 600 && !done(); ++i)
        ::Sleep(100);
    return done();
}

}  // namespace

bool MakeFolderLink(const std::string& link, const std::string& target) {
    const std::wstring wideLink = Backslashed(Wide(link));
    const std::wstring wideTarget = Backslashed(Wide(target));
    if (MakeJunction(wideLink, wideTarget))
        return true;
    // Wine makes no junction: the host's link, where there is a host.
    const std::wstring hostLink = HostPath(wideLink);
    const std::wstring hostTarget = HostPath(wideTarget);
    if (hostLink.empty() || hostTarget.empty() ||
        ::GetFileAttributesW(wideLink.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return RunHost(L"ln", {L"-s", hostTarget, hostLink}, [&] {
        const DWORD attributes = ::GetFileAttributesW(wideLink.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    });
}

void DropFolderLink(const std::string& link) {
    const std::wstring wideLink = Backslashed(Wide(link));
    const DWORD attributes = ::GetFileAttributesW(wideLink.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (!::RemoveDirectoryW(wideLink.c_str())) {
        RunHost(L"rm", {HostPath(wideLink)},
                [&] { return ::GetFileAttributesW(wideLink.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }
}
#else
bool MakeFolderLink(const std::string& link, const std::string& target) {
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

void DropFolderLink(const std::string& link) {
    ::unlink(link.c_str());
}
#endif

}  // namespace conformance
