// Reading a RAS phonebook file (INI form) the way the simulated RAS needs it.
#pragma once

#include <string>

#include "platform/types.h"

namespace plat {
namespace simras {

struct PhonebookEntry {
    std::wstring phoneNumber;
    DWORD vpnStrategy = 0;  // 7 IKEv2, 3 L2TP, 1 PPTP
    std::string guid;       // registry form "{...}"; empty when the file has none
};

// 0, 621 when the file cannot be read, 623 when it has no such entry
// (section names compare case-insensitively).
DWORD ReadPhonebookEntry(const std::wstring& path, const std::wstring& entry, PhonebookEntry* out);

// The 32 hex digits of a phonebook "Guid" (the 16 bytes in memory order) in
// registry form: "F422DDC4078948FF8F9222105F12E688" gives
// "{C4DD22F4-8907-FF48-8F92-22105F12E688}". Empty for anything else.
std::string GuidRegistryForm(const std::string& hex);

// A fresh random GUID in registry form.
std::string RandomGuid();

}  // namespace simras
}  // namespace plat
