// The RAS manager's "ProhibitIpSec" switch, a value of the key
// HKLM\System\CurrentControlSet\Services\Rasman\Parameters; set to 1 once per run at start-up.
// The value it had before the client first wrote it is recorded for the uninstaller.
#pragma once

#include "kit/sstring.h"
#include "platform/registry.h"
#include "platform/types.h"

class CProhibitIpSec {
public:
    CProhibitIpSec() = default;
    ~CProhibitIpSec();  // closes the key
    CProhibitIpSec(const CProhibitIpSec&) = delete;
    CProhibitIpSec& operator=(const CProhibitIpSec&) = delete;

    // Opens the parameters key with full access.
    bool Open();
    bool Read(plat::DWORD& value);
    // 0 the value is already 1, 1 written, -1 failure with the error text.
    int Set();
    // Creates a volatile subkey named like the value under the key.
    bool CreateSubKey();

    const SOUI::SStringW& GetErrorText() const { return m_strError; }
    // Code of the last registry failure.
    plat::DWORD GetLastErrorCode() const { return m_dwLastError; }

private:
    void Fail(const wchar_t* format, plat::DWORD code);
    // Records the value as it is before the client writes it, for the uninstaller.
    void RecordBefore();

    plat::HKEY m_hKey = 0;
    SOUI::SStringW m_strError;
    plat::DWORD m_dwLastError = 0;
};

// The start-up step: opens the key and sets the value, logging the outcome ("注册表已写入",
// "注册表写入成功" or "注册表打开失败： %d"). Nothing else depends on the outcome.
void SwitchProhibitIpSec();
