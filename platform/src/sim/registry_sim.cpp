// Simulated registry. Keys and values live in the state folder; open keys are
// handles of this process.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/src/posix/autostart_linux.h"
#include "platform/src/sim/registry_world.h"
#include "platform/src/sim/sim_util.h"
#include "platform/src/sim/state_store.h"

namespace plat {
namespace {

using simutil::kErrorInternal;
// Any of these bits in a request counts as asking to write, for WriteRefused and for DeleteKey.
constexpr DWORD kWriteRights = kKeySetValue | kKeyCreateSubKey | 0x00010000 /* DELETE */ |
                               0x00040000 /* WRITE_DAC */ | 0x00080000 /* WRITE_OWNER */;

using simstate::Transaction;

// A key as a hive name ("HKLM" or "HKCU") plus its path parts in the caller's spelling, and the
// rights it was opened with; an open handle maps to one of these.
struct OpenKeyInfo {
    std::string hive;
    std::vector<std::string> parts;
    DWORD access = 0;
};

// The appended backslash flushes the last part, and empty parts are dropped, so "A\\\\B\\" gives
// {"A", "B"} and an empty subkey gives no parts, naming the parent itself.
std::vector<std::string> SplitSubKey(const std::wstring& subKey) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : simutil::ToUtf8(subKey) + "\\") {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

// Zero bytes store an empty string without reading data, so a null data pointer is accepted with a
// size of zero.
std::string HexOf(const BYTE* data, DWORD bytes) {
    return bytes == 0 ? std::string() : simutil::HexUpper(data, bytes);
}

// Reads two hex digits per byte; a trailing odd digit is ignored and an empty string gives no
// bytes.
std::vector<BYTE> BytesOf(const std::string& hex) {
    std::vector<BYTE> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// REG_SZ bytes (UTF-16LE) up to the first NUL; lone surrogates become U+FFFD.
std::wstring StringOfBytes(const BYTE* bytes, DWORD size) {
    std::wstring text;
    // The loop needs two whole bytes, so an odd trailing byte is ignored; bytes 3D D8 00 DE give
    // the pair D83D/DE00, which combines into U+1F600 and is stored as one wchar_t.
    for (DWORD i = 0; i + 1 < size; i += 2) {
        uint32_t unit = bytes[i] | (static_cast<uint32_t>(bytes[i + 1]) << 8);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
            const uint32_t low = bytes[i + 2] | (static_cast<uint32_t>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

// The Run value of this program is made real as a desktop autostart entry; the
// registry keeps the value only when that worked, so reading it back tells the
// truth.
DWORD MirrorAutostart(const std::string& hive, const std::string& lowerKey,
                      const std::string& lowerName, DWORD type, const BYTE* data, DWORD bytes) {
    // Returns 0 for every value other than the autostart one, so callers go on storing it as
    // usual.
    if (!posix::IsAutostartValue(hive, lowerKey, lowerName))
        return 0;
    // Writing a non-string type over the Run value removes the desktop entry.
    if (type != kRegSz && type != kRegExpandSz)
        return posix::RemoveAutostartEntry();
    return posix::WriteAutostartEntry(simutil::ToUtf8(StringOfBytes(data, bytes)));
}

class SimRegistry : public IRegistry {
public:
    // Checks run in this order: hive or handle, then the deny list, write rights and withheld
    // rights, and only then existence, so a refused path reports access denied even when the key
    // is missing.
    DWORD OpenKey(HKEY parent, const std::wstring& subKey, DWORD /*options*/, DWORD access,
                  HKEY* result) override {
        if (!result)
            return kErrorInvalidParameter;
        OpenKeyInfo target;
        if (const DWORD error = Resolve(parent, subKey, &target); error != 0)
            return error;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        const Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
        const std::string lower = simreg::LowerPath(simreg::JoinPath(target.parts));
        if (simreg::IsDenied(file, target.hive, lower) || WriteRefused(target.hive, access) ||
            Withheld(file, target.hive, lower, access)) {
            // The transaction is committed on the refusal path too; a failed commit turns the
            // answer into kErrorInternal.
            return tx.Commit() ? kErrorAccessDenied : kErrorInternal;
        }
        if (!simreg::KeyExists(file, target.hive, lower)) {
            return tx.Commit() ? kErrorFileNotFound : kErrorInternal;
        }
        if (!tx.Commit())
            return kErrorInternal;
        // The handle keeps the access asked for; later value calls are checked against it in
        // Lookup.
        target.access = access;
        *result = AddHandle(target);
        return 0;
    }

    DWORD CreateKey(HKEY parent, const std::wstring& subKey, DWORD options, DWORD access,
                    HKEY* result, DWORD* disposition) override {
        if (!result)
            return kErrorInvalidParameter;
        OpenKeyInfo target;
        if (const DWORD error = Resolve(parent, subKey, &target); error != 0)
            return error;
        // Only a parent opened through this object needs kKeyCreateSubKey; the predefined hives
        // are not checked here.
        if (IsOpenHandle(parent) && !(HandleAccess(parent) & kKeyCreateSubKey)) {
            return kErrorAccessDenied;
        }
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
        const std::string lower = simreg::LowerPath(simreg::JoinPath(target.parts));
        const bool exists = simreg::KeyExists(file, target.hive, lower);
        if (simreg::IsDenied(file, target.hive, lower) || WriteRefused(target.hive, access) ||
            Withheld(file, target.hive, lower, access) ||
            (!exists && WriteRefused(target.hive, kKeyCreateSubKey))) {
            return tx.Commit() ? kErrorAccessDenied : kErrorInternal;
        }
        bool created = false;
        // On an error from CreatePath the transaction is not committed, so nothing it did is kept.
        const DWORD error = simreg::CreatePath(file, target.hive, target.parts,
                                               (options & kRegOptionVolatile) != 0, &created);
        if (error != 0)
            return error;
        if (!tx.Commit())
            return kErrorInternal;
        target.access = access;
        *result = AddHandle(target);
        if (disposition)
            *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
        return 0;
    }

    DWORD CloseKey(HKEY key) override {
        // Closing a predefined hive always succeeds; closing an unknown or already closed handle
        // returns kErrorInvalidHandle.
        if (IsPredefined(key))
            return 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys.erase(key) != 0 ? 0 : kErrorInvalidHandle;
    }

    DWORD DeleteKey(HKEY parent, const std::wstring& subKey) override {
        OpenKeyInfo target;
        if (const DWORD error = Resolve(parent, subKey, &target); error != 0)
            return error;
        if (target.parts.empty())
            return kErrorAccessDenied;  // a hive stays
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
        const std::string lower = simreg::LowerPath(simreg::JoinPath(target.parts));
        if (simreg::IsDenied(file, target.hive, lower) || WriteRefused(target.hive, kWriteRights)) {
            return kErrorAccessDenied;
        }
        if (!simreg::KeyExists(file, target.hive, lower))
            return kErrorFileNotFound;
        // Only a key without subkeys can go; RemoveTree then drops just that entry and the values
        // stored inside it.
        if (simreg::HasSubKeys(file, target.hive, lower))
            return kErrorAccessDenied;
        simreg::RemoveTree(file, target.hive, lower);
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data,
                     DWORD* bytes) override {
        // A null data pointer with a size pointer asks only for the size and type.
        if (data && !bytes)
            return kErrorInvalidParameter;
        OpenKeyInfo info;
        if (const DWORD error = Lookup(key, kKeyQueryValue, &info); error != 0)
            return error;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        const Json::Value& file = tx.Get(simreg::kRegistryFile);
        const std::string lower = simreg::LowerPath(simreg::JoinPath(info.parts));
        // A handle can outlive its key, for example after DeleteKey, which gives kErrorKeyDeleted
        // rather than not found.
        if (!simreg::KeyExists(file, info.hive, lower))
            return kErrorKeyDeleted;
        const Json::Value& value =
            file[info.hive][lower]["values"][simreg::LowerPath(simutil::ToUtf8(name))];
        if (value.isNull())
            return kErrorFileNotFound;
        const std::vector<BYTE> stored = BytesOf(value["data"].asString());
        const DWORD size = static_cast<DWORD>(stored.size());
        if (type)
            *type = value["type"].asUInt();
        if (data) {
            // With 6 bytes stored and *bytes at 4, *bytes becomes 6 and kErrorMoreData is returned
            // without copying anything.
            if (*bytes < size) {
                *bytes = size;
                return kErrorMoreData;
            }
            if (size != 0)
                std::memcpy(data, stored.data(), size);
        }
        if (bytes)
            *bytes = size;
        return 0;
    }

    DWORD SetValue(HKEY key, const std::wstring& name, DWORD type, const BYTE* data,
                   DWORD bytes) override {
        if (!data && bytes != 0)
            return kErrorInvalidParameter;
        OpenKeyInfo info;
        if (const DWORD error = Lookup(key, kKeySetValue, &info); error != 0)
            return error;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
        const std::string lower = simreg::LowerPath(simreg::JoinPath(info.parts));
        if (!simreg::KeyExists(file, info.hive, lower))
            return kErrorKeyDeleted;
        if (lower.empty())
            return kErrorAccessDenied;  // no values on a hive's own key
        const std::string valueName = simreg::LowerPath(simutil::ToUtf8(name));
        // The autostart entry is written before the value is stored; if that fails the value is
        // not stored, so reading it back reflects what the desktop entry holds.
        if (const DWORD error = MirrorAutostart(info.hive, lower, valueName, type, data, bytes);
            error != 0) {
            return error;
        }
        Json::Value value(Json::objectValue);
        // The record keeps the name as given, while the member key stays lowercase for lookups.
        value["name"] = simutil::ToUtf8(name);
        value["type"] = type;
        value["data"] = HexOf(data, bytes);
        file[info.hive][lower]["values"][valueName] = value;
        return tx.Commit() ? 0 : kErrorInternal;
    }

    DWORD DeleteValue(HKEY key, const std::wstring& name) override {
        OpenKeyInfo info;
        if (const DWORD error = Lookup(key, kKeySetValue, &info); error != 0)
            return error;
        Transaction tx;
        if (!tx.ok())
            return kErrorInternal;
        Json::Value& file = simreg::Hives(tx.Edit(simreg::kRegistryFile));
        const std::string lower = simreg::LowerPath(simreg::JoinPath(info.parts));
        if (!simreg::KeyExists(file, info.hive, lower))
            return kErrorKeyDeleted;
        Json::Value& values = file[info.hive][lower]["values"];
        const std::string valueName = simreg::LowerPath(simutil::ToUtf8(name));
        if (!values.isMember(valueName))
            return kErrorFileNotFound;
        // The desktop entry is removed first; if that fails the value stays in the registry.
        if (posix::IsAutostartValue(info.hive, lower, valueName)) {
            if (const DWORD error = posix::RemoveAutostartEntry(); error != 0)
                return error;
        }
        values.removeMember(valueName);
        return tx.Commit() ? 0 : kErrorInternal;
    }

private:
    static bool IsPredefined(HKEY key) {
        return key == kHkeyLocalMachine || key == kHkeyCurrentUser;
    }

    // Whether the access asked for holds a right the key withholds, the generic rights mapped
    // to a key's as Windows maps them.
    static bool Withheld(const Json::Value& file, const std::string& hive, const std::string& lower,
                         DWORD access) {
        constexpr DWORD kGenericRead = 0x80000000;
        constexpr DWORD kGenericWrite = 0x40000000;
        constexpr DWORD kGenericExecute = 0x20000000;
        constexpr DWORD kGenericAll = 0x10000000;
        // For example GENERIC_READ alone becomes kKeyRead, so it is refused when the key withholds
        // any right that kKeyRead includes.
        DWORD asked = access & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
        if (access & kGenericAll)
            asked |= kKeyAllAccess;
        if (access & (kGenericRead | kGenericExecute))
            asked |= kKeyRead;  // KEY_EXECUTE is the same
        if (access & kGenericWrite)
            asked |= kKeyWrite;
        return (asked & simreg::WithheldRights(file, hive, lower)) != 0;
    }

    static bool WriteRefused(const std::string& hive, DWORD access) {
        // Only HKLM is guarded, and only when the configuration is not elevated; HKCU writes are
        // never refused here.
        return hive == "HKLM" && !Config().elevated && (access & kWriteRights) != 0;
    }

    bool IsOpenHandle(HKEY key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_keys.count(key) != 0;
    }

    DWORD HandleAccess(HKEY key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_keys.find(key);
        return it == m_keys.end() ? 0 : it->second.access;
    }

    // The key named by a parent (hive or open key) and a path below it.
    DWORD Resolve(HKEY parent, const std::wstring& subKey, OpenKeyInfo* out) {
        if (parent == kHkeyLocalMachine) {
            out->hive = "HKLM";
        } else if (parent == kHkeyCurrentUser) {
            out->hive = "HKCU";
        } else {
            // Copying the parent's info takes its hive and parts; the parts of subKey are then
            // appended below them.
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_keys.find(parent);
            if (it == m_keys.end())
                return kErrorInvalidHandle;
            *out = it->second;
        }
        for (const std::string& part : SplitSubKey(subKey))
            out->parts.push_back(part);
        return 0;
    }

    // An open key with the right the call needs.
    DWORD Lookup(HKEY key, DWORD right, OpenKeyInfo* out) {
        if (IsPredefined(key)) {
            // A predefined hive acts as open with full rights, or with only kKeyRead when HKLM
            // writes are refused, so a call needing a right outside kKeyRead then fails.
            out->hive = key == kHkeyLocalMachine ? "HKLM" : "HKCU";
            out->access = kKeyRead;
            if (!WriteRefused(out->hive, kKeyAllAccess))
                out->access = kKeyAllAccess;
        } else {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_keys.find(key);
            if (it == m_keys.end())
                return kErrorInvalidHandle;
            *out = it->second;
        }
        // Every bit of right must be held; holding some of them is not enough.
        return (out->access & right) == right ? 0 : kErrorAccessDenied;
    }

    HKEY AddHandle(const OpenKeyInfo& info) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The counter only grows, so a closed handle's value is not given out again by this
        // object.
        const HKEY handle = m_next++;
        m_keys[handle] = info;
        return handle;
    }

    // Guards m_keys and m_next only; registry contents are guarded by the state transactions, and
    // no transaction is opened while this lock is held.
    std::mutex m_mutex;
    HKEY m_next = 0x1000;
    std::map<HKEY, OpenKeyInfo> m_keys;
};

}  // namespace

IRegistry& Registry() {
    // One registry object per process, so open handles are valid only within that process.
    static SimRegistry registry;
    return registry;
}

DWORD RegSetString(HKEY key, const std::wstring& name, const std::wstring& value) {
    std::vector<BYTE> bytes;
    // Writes one UTF-16 unit little-endian, low byte first.
    auto put = [&](uint32_t unit) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    };
    for (const wchar_t wc : value) {
        uint32_t c = static_cast<uint32_t>(wc);
        // U+1F600 becomes the units D83D and DE00; values above U+10FFFF become U+FFFD, and values
        // already in the surrogate range pass through unchanged.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    // The terminating NUL is part of the stored size, so "hi" stores 6 bytes.
    put(0);
    return Registry().SetValue(key, name, kRegSz, bytes.data(), static_cast<DWORD>(bytes.size()));
}

DWORD RegQueryString(HKEY key, const std::wstring& name, std::wstring* value) {
    if (!value)
        return kErrorInvalidParameter;
    DWORD type = 0;
    DWORD size = 0;
    // The first call only learns the type and size; a non-string type is refused before any data
    // is read.
    if (const DWORD error = Registry().QueryValue(key, name, &type, nullptr, &size); error != 0) {
        return error;
    }
    if (type != kRegSz && type != kRegExpandSz)
        return kErrorUnsupportedType;
    // The buffer is zero-filled with two spare bytes; if the value grew between the two calls, the
    // second call's kErrorMoreData is passed on.
    std::vector<BYTE> bytes(size + 2);
    if (const DWORD error = Registry().QueryValue(key, name, &type, bytes.data(), &size);
        error != 0) {
        return error;
    }
    *value = StringOfBytes(bytes.data(), size);
    return 0;
}

}  // namespace plat
