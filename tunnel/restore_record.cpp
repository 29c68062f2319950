/*
 * Keeps the first known state of each setting the client changes, under one machine-wide registry
 * key. Every public call goes through RecordOnce. It opens or creates the key, or a named subkey,
 * and checks whether the named value exists. It writes the value only when the registry reports it
 * missing, so a value that is already recorded is never replaced by a later change.
 */
#include "tunnel/restore_record.h"

#include <functional>

#include "platform/errors.h"
#include "platform/registry.h"

namespace {

constexpr wchar_t kRecordKey[] = L"Software\\Brimla\\Restore";

// Writes the value (through `write`) under the record's key or its subkey, unless the record
// holds that value already.
plat::DWORD RecordOnce(const std::wstring& subKey, const std::wstring& name,
                       const std::function<plat::DWORD(plat::HKEY)>& write) {
    plat::IRegistry& registry = plat::Registry();
    // An empty subKey means the record key itself, as ProhibitIpSec uses; "Services", for example,
    // gives the record key followed by "\Services".
    const std::wstring path = subKey.empty() ? kRecordKey : kRecordKey + (L"\\" + subKey);
    plat::HKEY key = 0;
    if (const plat::DWORD error =
            registry.CreateKey(plat::kHkeyLocalMachine, path, plat::kRegOptionNonVolatile,
                               plat::kKeyQueryValue | plat::kKeySetValue, &key, nullptr)) {
        return error;
    }
    plat::DWORD bytes = 0;
    // Only existence is probed here: no type and no data buffer are asked for, only the byte
    // count.
    plat::DWORD error = registry.QueryValue(key, name, nullptr, nullptr, &bytes);
    // Any result other than file-not-found is returned as it is, without a write.
    if (error == plat::kErrorFileNotFound)
        error = write(key);
    registry.CloseKey(key);
    return error;
}

}  // namespace

plat::DWORD RecordIpSecBefore(bool present, plat::DWORD value) {
    // For example, present with value 1 stores "1", and not present stores "absent".
    const std::wstring text = present ? std::to_wstring(value) : L"absent";
    return RecordOnce(L"", L"ProhibitIpSec", [&text](plat::HKEY key) {
        return plat::RegSetString(key, L"ProhibitIpSec", text);
    });
}

plat::DWORD RecordServiceStartType(const std::wstring& service, plat::DWORD startType) {
    return RecordOnce(L"Services", service, [&service, startType](plat::HKEY key) {
        // The bytes are laid out least significant first, as REG_DWORD data is: start type 3
        // becomes {3, 0, 0, 0}.
        const plat::BYTE data[4] = {
            static_cast<plat::BYTE>(startType), static_cast<plat::BYTE>(startType >> 8),
            static_cast<plat::BYTE>(startType >> 16), static_cast<plat::BYTE>(startType >> 24)};
        return plat::Registry().SetValue(key, service, plat::kRegDword, data, sizeof data);
    });
}

plat::DWORD RecordFolderAcl(const std::wstring& path, const std::wstring& sddl) {
    return RecordOnce(L"Folders", path, [&path, &sddl](plat::HKEY key) {
        return plat::RegSetString(key, path, sddl);
    });
}

plat::DWORD RecordAutostart(const std::wstring& entry) {
    return RecordOnce(L"Autostart", entry,
                      [&entry](plat::HKEY key) { return plat::RegSetString(key, entry, L""); });
}

plat::DWORD RecordRootCertificate(const std::string& sha1) {
    // Each char is widened to one wchar_t, so the thumbprint's text characters stay the same.
    const std::wstring thumbprint(sha1.begin(), sha1.end());
    return RecordOnce(L"RootCertificates", thumbprint, [&thumbprint](plat::HKEY key) {
        return plat::RegSetString(key, thumbprint, L"");
    });
}
