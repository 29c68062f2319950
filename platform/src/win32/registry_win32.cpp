// Registry through the RegXxxW calls of advapi32.

#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"

namespace plat {
namespace {

using win32::ToHkey;

// Each method passes its arguments to the matching advapi32 call, converting the layer's HKEY with
// ToHkey, and returns the LONG status as a DWORD, so 0 means success and anything else is a Win32
// error code.
class Win32Registry : public IRegistry {
public:
    // The key is opened only if it exists, and a handle returned here must later go to CloseKey.
    DWORD OpenKey(HKEY parent, const std::wstring& subKey, DWORD options, DWORD access,
                  HKEY* result) override {
        ::HKEY key = nullptr;
        // On failure *result is set to 0, so the caller is never left holding an old handle value.
        const LONG err = ::RegOpenKeyExW(ToHkey(parent), subKey.c_str(), options, access, &key);
        *result = err == 0 ? reinterpret_cast<HKEY>(key) : 0;
        return static_cast<DWORD>(err);
    }

    DWORD CreateKey(HKEY parent, const std::wstring& subKey, DWORD options, DWORD access,
                    HKEY* result, DWORD* disposition) override {
        ::HKEY key = nullptr;
        ::DWORD how = 0;
        // The reserved argument and the class are 0 and null, and no security attributes are
        // given; the system creates the key or opens it if it is already there.
        const LONG err = ::RegCreateKeyExW(ToHkey(parent), subKey.c_str(), 0, nullptr, options,
                                           access, nullptr, &key, &how);
        *result = err == 0 ? reinterpret_cast<HKEY>(key) : 0;
        // The disposition is optional; when asked for, it tells whether the key was newly created
        // or already existed.
        if (disposition)
            *disposition = how;
        return static_cast<DWORD>(err);
    }

    DWORD CloseKey(HKEY key) override { return static_cast<DWORD>(::RegCloseKey(ToHkey(key))); }

    DWORD DeleteKey(HKEY parent, const std::wstring& subKey) override {
        return static_cast<DWORD>(::RegDeleteKeyW(ToHkey(parent), subKey.c_str()));
    }

    // Passing data as null with bytes set probes the size: the system reports the bytes needed in
    // size. Type and size are copied back even when the call fails, so ERROR_MORE_DATA still tells
    // the caller how much room to offer.
    DWORD QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data,
                     DWORD* bytes) override {
        ::DWORD t = 0;
        ::DWORD size = bytes ? *bytes : 0;
        const LONG err = ::RegQueryValueExW(ToHkey(key), name.c_str(), nullptr, &t, data,
                                            bytes ? &size : nullptr);
        if (type)
            *type = t;
        if (bytes)
            *bytes = size;
        return static_cast<DWORD>(err);
    }

    // For string types, bytes must count the terminating NUL, as RegSetString does.
    DWORD SetValue(HKEY key, const std::wstring& name, DWORD type, const BYTE* data,
                   DWORD bytes) override {
        return static_cast<DWORD>(
            ::RegSetValueExW(ToHkey(key), name.c_str(), 0, type, data, bytes));
    }

    DWORD DeleteValue(HKEY key, const std::wstring& name) override {
        return static_cast<DWORD>(::RegDeleteValueW(ToHkey(key), name.c_str()));
    }
};

}  // namespace

// The function-local static is built once, on the first call, and every caller shares it.
IRegistry& Registry() {
    static Win32Registry registry;
    return registry;
}

DWORD RegSetString(HKEY key, const std::wstring& name, const std::wstring& value) {
    // The terminator is counted too, so "ab" is stored as (2 + 1) * 2 = 6 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return Registry().SetValue(key, name, kRegSz, reinterpret_cast<const BYTE*>(value.c_str()),
                               bytes);
}

DWORD RegQueryString(HKEY key, const std::wstring& name, std::wstring* value) {
    if (!value)
        return kErrorInvalidParameter;
    DWORD type = 0;
    DWORD size = 0;
    // First pass: null data, so only the type and the byte size come back.
    if (const DWORD error = Registry().QueryValue(key, name, &type, nullptr, &size))
        return error;
    // A REG_EXPAND_SZ value is returned as stored; its %...% references are not expanded.
    if (type != kRegSz && type != kRegExpandSz)
        return kErrorUnsupportedType;
    // One wchar_t more than the reported size is allocated and zeroed, so the text ends in a NUL
    // even if the stored value lacks one. For example, 7 bytes gives 7 / 2 + 1 = 4 characters, and
    // 8 bytes are offered.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (const DWORD error =
            Registry().QueryValue(key, name, &type, reinterpret_cast<BYTE*>(text.data()), &size))
        return error;
    *value = text.data();  // up to the first NUL
    return 0;
}

}  // namespace plat
