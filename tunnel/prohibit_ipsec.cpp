/*
 * Sets the RAS manager's ProhibitIpSec value under HKLM to 1. SwitchProhibitIpSec opens the key
 * with query, set and create-subkey rights, then calls Set, which reads the current value. A value
 * of 1 leaves everything as it is. Otherwise the prior state goes to RecordIpSecBefore, a volatile
 * subkey is created if the value could not be read, and the DWORD 1 is written. Each failure keeps
 * its code and a formatted text through Fail, and the destructor closes the key handle.
 */
#include "tunnel/prohibit_ipsec.h"

#include "common/masked_logger.h"
#include "platform/errors.h"
#include "platform/format.h"
#include "tunnel/restore_record.h"

using SOUI::SStringW;

namespace {

const wchar_t kKeyPath[] = L"System\\CurrentControlSet\\Services\\Rasman\\Parameters";
const wchar_t kValueName[] = L"ProhibitIpSec";
// Read the value, write it, and make the subkey written before a missing value.
constexpr plat::DWORD kKeyRights =
    plat::kKeyQueryValue | plat::kKeySetValue | plat::kKeyCreateSubKey;

}  // namespace

CProhibitIpSec::~CProhibitIpSec() {
    if (m_hKey != 0)
        plat::Registry().CloseKey(m_hKey);
}

// Later failures overwrite both the code and the text.
void CProhibitIpSec::Fail(const wchar_t* format, plat::DWORD code) {
    m_dwLastError = code;
    m_strError = SStringW(plat::FormatW(format, code));
}

bool CProhibitIpSec::Open() {
    const plat::DWORD result =
        plat::Registry().OpenKey(plat::kHkeyLocalMachine, kKeyPath, 0, kKeyRights, &m_hKey);
    if (result != 0) {
        // A failed open leaves the handle 0, so Read, Set and the destructor see no key.
        m_hKey = 0;
        Fail(L"RegOpenKeyEx error: %d \n", result);
        return false;
    }
    return true;
}

// False without a key or when the query fails, a missing value included. The four bytes are put
// together low byte first, e.g. 1,0,0,0 gives 1.
bool CProhibitIpSec::Read(plat::DWORD& value) {
    if (m_hKey == 0)
        return false;
    plat::BYTE data[4] = {};
    plat::DWORD type = 0;
    plat::DWORD bytes = sizeof data;
    const plat::DWORD result = plat::Registry().QueryValue(m_hKey, kValueName, &type, data, &bytes);
    if (result != 0) {
        Fail(L"RegQueryValueEx error: %d \n", result);
        return false;
    }
    value = plat::DWORD(data[0]) | (plat::DWORD(data[1]) << 8) | (plat::DWORD(data[2]) << 16) |
            (plat::DWORD(data[3]) << 24);
    return true;
}

int CProhibitIpSec::Set() {
    bool readable = false;
    if (m_hKey != 0) {
        plat::DWORD value = 0;
        readable = Read(value);
        // Returns 0 before recording, so the prior state is captured only on a run that changes
        // the value.
        if (readable && value == 1)
            return 0;
        RecordBefore();
    }
    // The subkey is created only when there was no readable value.
    if (!readable && !CreateSubKey())
        return -1;
    // The DWORD 1, low byte first.
    const plat::BYTE one[4] = {1, 0, 0, 0};
    const plat::DWORD result =
        plat::Registry().SetValue(m_hKey, kValueName, plat::kRegDword, one, sizeof one);
    if (result != 0) {
        Fail(L"RegSetValueEx error: %d \n", result);
        return -1;
    }
    return 1;
}

void CProhibitIpSec::RecordBefore() {
    plat::BYTE data[4] = {};
    plat::DWORD type = 0;
    plat::DWORD bytes = sizeof data;
    const plat::DWORD result = plat::Registry().QueryValue(m_hKey, kValueName, &type, data, &bytes);
    // A missing value is recorded as absent and a four-byte DWORD as present with its number; any
    // other outcome records nothing.
    if (result == plat::kErrorFileNotFound) {
        RecordIpSecBefore(false, 0);
    } else if (result == 0 && type == plat::kRegDword && bytes == sizeof data) {
        RecordIpSecBefore(true, plat::DWORD(data[0]) | (plat::DWORD(data[1]) << 8) |
                                    (plat::DWORD(data[2]) << 16) | (plat::DWORD(data[3]) << 24));
    }
    // A value of another type could not be written back as it was: it stays the client's.
}

bool CProhibitIpSec::CreateSubKey() {
    plat::HKEY subKey = 0;
    const plat::DWORD result = plat::Registry().CreateKey(
        m_hKey, kValueName, plat::kRegOptionVolatile, plat::kKeyQueryValue, &subKey, nullptr);
    if (result != 0) {
        Fail(L"CreateKey error: %d \n", result);
        return false;
    }
    plat::Registry().CloseKey(subKey);
    return true;
}

// One open-and-set pass; the local object closes the key on every return path.
void SwitchProhibitIpSec() {
    CProhibitIpSec ipsec;
    if (!ipsec.Open()) {
        g_logger->Error(L"注册表打开失败： %d", ipsec.GetLastErrorCode());
        return;
    }
    // 0 and 1 are traced; -1 is logged as an error with the last registry code.
    switch (ipsec.Set()) {
        case 0:
            g_logger->Trace(L"注册表已写入");
            break;
        case 1:
            g_logger->Trace(L"注册表写入成功");
            break;
        default:
            g_logger->Error(L"注册表打开失败： %d", ipsec.GetLastErrorCode());
            break;
    }
}
