/*
 * On Windows, holds a manual-reset, unsignalled event named in the global namespace, closed when
 * this ends.
 */
#include "foreign_name.h"

#ifdef _WIN32
#include <windows.h>

ForeignName::ForeignName(const std::wstring& name)
    : m_handle(::CreateEventW(nullptr, TRUE, FALSE, (L"Global\\" + name).c_str())) {}

ForeignName::~ForeignName() {
    if (m_handle)
        ::CloseHandle(static_cast<HANDLE>(m_handle));
}

#endif
