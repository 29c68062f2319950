/*
 * Holds a file open against writers: on Windows a read handle that shares reading only, so other
 * opens for writing fail while it is held; elsewhere a non-null token with nothing held.
 */
#include "write_hold.h"

#ifdef _WIN32
#include <windows.h>

void* OpenAgainstWriting(const std::filesystem::path& path) {
    HANDLE handle = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void CloseHold(void* handle) {
    ::CloseHandle(static_cast<HANDLE>(handle));
}

#else

void* OpenAgainstWriting(const std::filesystem::path&) {
    static int token;
    return &token;
}

void CloseHold(void*) {}

#endif
