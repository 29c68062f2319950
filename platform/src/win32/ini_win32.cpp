// The profile functions themselves. A relative path is made full first, since Windows would
// look for a bare name in its own folder.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <vector>

#include "platform/ini.h"

namespace plat {
namespace ini {
namespace {

std::wstring FullPath(const fs::Path& path) {
    const std::wstring wide = win32::Wide(path.native());
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return wide;
    std::wstring full(need, L'\0');
    const DWORD n = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    full.resize(n < need ? n : 0);
    return full.empty() ? wide : full;
}

}  // namespace

std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                       DWORD size, const fs::Path& path) {
    if (size == 0)
        return std::wstring();
    // Null names would list sections or keys; the layer gives the default then.
    if (!section || !key) {
        std::wstring value = defaultValue ? defaultValue : L"";
        while (!value.empty() && value.back() == L' ')
            value.pop_back();
        return value.substr(0, size - 1);
    }
    std::vector<wchar_t> buf(size, L'\0');
    const DWORD n = ::GetPrivateProfileStringW(section, key, defaultValue ? defaultValue : L"",
                                               buf.data(), size, FullPath(path).c_str());
    return std::wstring(buf.data(), n);
}

int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue, const fs::Path& path) {
    return static_cast<int>(
        ::GetPrivateProfileIntW(section, key, defaultValue, FullPath(path).c_str()));
}

DWORD WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                  const fs::Path& path) {
    if (!::WritePrivateProfileStringW(section, key, value, FullPath(path).c_str()))
        return ::GetLastError();
    return 0;
}

// Windows keeps profile files in its own cache: the snapshot reads through the calls.
struct ProfileSnapshot::Impl {
    explicit Impl(const fs::Path& file) : path(file) {}
    fs::Path path;
};

ProfileSnapshot::ProfileSnapshot(const fs::Path& path) : m_impl(std::make_unique<Impl>(path)) {}

ProfileSnapshot::~ProfileSnapshot() = default;

std::wstring ProfileSnapshot::GetString(const wchar_t* section, const wchar_t* key,
                                        const wchar_t* defaultValue, DWORD size) const {
    return ini::GetString(section, key, defaultValue, size, m_impl->path);
}

int ProfileSnapshot::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const {
    return ini::GetInt(section, key, defaultValue, m_impl->path);
}

}  // namespace ini
}  // namespace plat
