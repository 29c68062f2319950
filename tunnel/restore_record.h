// What the client changes on the machine, kept for its uninstaller, which puts back each
// setting and removes what the client added. The record is under
// HKLM\Software\Brimla\Restore; a setting is recorded the first time the client changes it,
// with the value it had then, and a later change never replaces that:
//   ProhibitIpSec     REG_SZ     the RAS manager's switch before: "absent" or its value
//   Services\<name>   REG_DWORD  the service's start type before
//   Folders\<path>    REG_SZ     the folder's access-control list before (SDDL)
//   Autostart\<name>  REG_SZ     "": a start at log-on the client registered (a task's name)
//   RootCertificates\<SHA-1>  REG_SZ  "": the service's CA the client put into (or found in)
//                     the machine's root store, by its thumbprint
// Each call returns 0 or the registry's error.
#pragma once

#include <string>

#include "platform/types.h"

plat::DWORD RecordIpSecBefore(bool present, plat::DWORD value);
plat::DWORD RecordServiceStartType(const std::wstring& service, plat::DWORD startType);
plat::DWORD RecordFolderAcl(const std::wstring& path, const std::wstring& sddl);
plat::DWORD RecordAutostart(const std::wstring& entry);
plat::DWORD RecordRootCertificate(const std::string& sha1);
