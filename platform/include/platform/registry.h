// Registry, shaped like the RegXxxW calls. Every call returns a Win32 error
// number (0 = success). Key and value names are case-insensitive. Value data
// are bytes as Windows stores them: REG_SZ is UTF-16LE with its terminating
// NUL (the string helpers below convert).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace plat {

using HKEY = uintptr_t;

constexpr HKEY kHkeyCurrentUser = 0x80000001u;
constexpr HKEY kHkeyLocalMachine = 0x80000002u;

// Access rights.
constexpr DWORD kKeyQueryValue = 0x0001;
constexpr DWORD kKeySetValue = 0x0002;
constexpr DWORD kKeyCreateSubKey = 0x0004;
constexpr DWORD kKeyEnumerateSubKeys = 0x0008;
constexpr DWORD kKeyRead = 0x20019;
constexpr DWORD kKeyWrite = 0x20006;
constexpr DWORD kKeyAllAccess = 0xF003F;

// Create options and dispositions.
constexpr DWORD kRegOptionNonVolatile = 0;
constexpr DWORD kRegOptionVolatile = 1;
constexpr DWORD kRegCreatedNewKey = 1;
constexpr DWORD kRegOpenedExistingKey = 2;

// Value types.
constexpr DWORD kRegNone = 0;
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegExpandSz = 2;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;
constexpr DWORD kRegMultiSz = 7;
constexpr DWORD kRegQword = 11;

// Registry error numbers beyond those in errors.h.
constexpr DWORD kErrorKeyDeleted = 1018;
constexpr DWORD kErrorChildMustBeVolatile = 1021;
constexpr DWORD kErrorUnsupportedType = 1630;

class IRegistry {
public:
    virtual ~IRegistry() = default;

    // 2 when the key does not exist, 5 when the access is not granted.
    virtual DWORD OpenKey(HKEY parent, const std::wstring& subKey, DWORD options, DWORD access,
                          HKEY* result) = 0;
    // Creates the key (and missing keys above it) or opens it when it exists.
    // disposition may be null.
    virtual DWORD CreateKey(HKEY parent, const std::wstring& subKey, DWORD options, DWORD access,
                            HKEY* result, DWORD* disposition) = 0;
    virtual DWORD CloseKey(HKEY key) = 0;
    // Deletes a key without subkeys.
    virtual DWORD DeleteKey(HKEY parent, const std::wstring& subKey) = 0;

    // type and data may be null. *bytes: in the room of data, out the size of
    // the value; 234 when the room is too small (the size is still set).
    virtual DWORD QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data,
                             DWORD* bytes) = 0;
    virtual DWORD SetValue(HKEY key, const std::wstring& name, DWORD type, const BYTE* data,
                           DWORD bytes) = 0;
    virtual DWORD DeleteValue(HKEY key, const std::wstring& name) = 0;
};

// The backend in use (the simulation on this system).
IRegistry& Registry();

// REG_SZ helpers: UTF-16LE with the terminating NUL at the byte edge.
DWORD RegSetString(HKEY key, const std::wstring& name, const std::wstring& value);
// 2 when missing; 1630 when the value is not a string.
DWORD RegQueryString(HKEY key, const std::wstring& name, std::wstring* value);

}  // namespace plat
