// The three tunnel modes: their RAS phonebook entries, the GUID texts of their network
// adapters and their phonebook templates (resources of type "PBK").
#pragma once

#include <string>

#include "platform/types.h"

enum ProxyMode : int {
    PROXY_MODE_IKEV2 = 0,
    PROXY_MODE_L2TP = 1,
    PROXY_MODE_PPTP = 2,
};

constexpr int kProxyModeCount = 3;

// Every entry name of ours starts with this; leftovers are found by it.
inline constexpr wchar_t kBrandEntryText[] = L"BRIMLA";

// Resource type of the phonebook templates.
inline constexpr char kPhonebookResourceType[] = "pbk";

struct ProxyModeInfo {
    const wchar_t* entryName;  // RAS phonebook entry ("BRIMLAIKE" ...)
    const char* adapterGuid;   // registry-form GUID text in the tunnel adapter's name
    plat::DWORD templateWin7;  // phonebook template resource ids
    plat::DWORD templateWin10;
    const wchar_t* displayName;  // "模式1" ...
};

// The mode's row; null for a number that names no mode.
const ProxyModeInfo* GetProxyModeInfo(int mode);

// Whether an adapter name carries the GUID text of one of the three tunnel adapters.
bool IsTunnelAdapterName(const std::string& adapterName);
