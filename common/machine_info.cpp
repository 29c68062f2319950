/*
 * Reads two machine inputs: the processor's CPUID feature word, and the hardware address of the
 * first Ethernet adapter formatted as hexadecimal text.
 */
#include "common/machine_info.h"

#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/sysinfo.h"

plat::DWORD GetCpuidFeatures() {
    return plat::CpuidEdxLeaf1();
}

bool GetMacAddress(SOUI::SStringW& mac) {
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD bytes = plat::kIpAdapterInfoSize;
    plat::DWORD result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    // Retries once, with the size the first call left in bytes. Any other failure, or a second
    // overflow, returns false.
    if (result == plat::kErrorBufferOverflow)
        result = plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
    if (result != 0)
        return false;
    for (const plat::IpAdapterInfo& adapter : adapters) {
        if (adapter.type != plat::kIfTypeEthernet)
            continue;
        mac.Format(L"%02X%02X%02X%02X%02X%02X", adapter.address[0], adapter.address[1],
                   adapter.address[2], adapter.address[3], adapter.address[4], adapter.address[5]);
        break;
    }
    return true;
}
