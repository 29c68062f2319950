/*
 * Holds the fixed table of the three modes, indexed by mode number. It answers two lookups: the
 * row for a valid number, and a match of the mode GUIDs against adapter names.
 */
#include "tunnel/proxy_mode.h"

namespace {

const ProxyModeInfo kModes[kProxyModeCount] = {
    {L"BRIMLAIKE", "C4DD22F4-8907-FF48-8F92-22105F12E688", 116, 117, L"模式1"},
    {L"BRIMLAIPS", "2F0A50E2-2E3D-DF43-B2A7-05E837A68266", 118, 119, L"模式2"},
    {L"BRIMLAPP2P", "533769C5-8117-3E47-B2D1-20A09C7C2059", 120, 121, L"模式3"},
};

}  // namespace

const ProxyModeInfo* GetProxyModeInfo(int mode) {
    if (mode < 0 || mode >= kProxyModeCount)
        return nullptr;
    return &kModes[mode];
}

// True when any mode's GUID text appears anywhere in the name.
bool IsTunnelAdapterName(const std::string& adapterName) {
    for (const ProxyModeInfo& mode : kModes) {
        if (adapterName.find(mode.adapterGuid) != std::string::npos)
            return true;
    }
    return false;
}
