/*
 * Maps a file read-only on Windows: the UTF-8 path is widened, the file is opened for reading, a
 * read-only mapping is made and a view of the whole file is returned. Both handles are closed as
 * soon as the view exists, so UnmapFile only has to unmap the view.
 */
#include "sdl/mapped_file.h"

#include <windows.h>

#include <climits>

namespace SOUI {
namespace raster {

namespace {

// Converts in two calls: the first, with no buffer, returns the UTF-16 length, and the second
// fills a string of exactly that size. An empty path or a failed conversion (n of 0) gives an
// empty string.
std::wstring Wide(const std::string& utf8) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

}  // namespace

const void* MapFileReadOnly(const std::string& path, size_t* size) {
    *size = 0;
    const std::wstring wide = Wide(path);
    // FILE_SHARE_DELETE lets others rename or delete the file while it is mapped.
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    const void* mapped = nullptr;
    LARGE_INTEGER length{};
    // Empty files are refused, because a zero-length file cannot be mapped. Files over INT_MAX
    // bytes are refused too.
    if (::GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart <= INT_MAX) {
        // The view keeps the file and the mapping open once their handles are closed.
        if (HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            mapped = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            ::CloseHandle(mapping);
            if (mapped)
                *size = static_cast<size_t>(length.QuadPart);
        }
    }
    ::CloseHandle(file);
    return mapped;
}

// The size is not needed here: UnmapViewOfFile releases the whole view from its base address.
void UnmapFile(const void* at, size_t) {
    if (at)
        ::UnmapViewOfFile(at);
}

}  // namespace raster
}  // namespace SOUI
