// iphlpapi.dll for tests under Wine: the adapter list and the IPv4 forwarding table of the
// platform simulation, so route writes land in its state folder and never in the routes of
// the machine the tests run on.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <iphlpapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"

namespace {

static_assert(sizeof(MIB_IPFORWARDROW) == sizeof(plat::MibIpForwardRow), "row layout");

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.c_str(), n);
    field[n] = '\0';
}

plat::MibIpForwardRow FromSystem(const MIB_IPFORWARDROW& row) {
    plat::MibIpForwardRow out;
    std::memcpy(static_cast<void*>(&out), &row, sizeof out);
    return out;
}

// The need in the system's own record sizes.
ULONG AdapterBytes(size_t count) {
    return static_cast<ULONG>(count * sizeof(IP_ADAPTER_INFO));
}

}  // namespace

extern "C" {

DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG bytes) {
    if (!bytes)
        return plat::kErrorInvalidParameter;
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD room = 0xFFFFFFFF;  // the system's record sizes are counted below
    const DWORD err = plat::IpHelper().GetAdaptersInfo(&adapters, &room);
    if (err != 0)
        return err;
    if (!buffer || *bytes < AdapterBytes(adapters.size())) {
        *bytes = AdapterBytes(adapters.size());
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(buffer, 0, AdapterBytes(adapters.size()));
    for (size_t i = 0; i < adapters.size(); ++i) {
        const plat::IpAdapterInfo& a = adapters[i];
        IP_ADAPTER_INFO& out = buffer[i];
        out.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
        out.ComboIndex = a.index;
        Put(out.AdapterName, a.adapterName);
        Put(out.Description, a.description);
        out.AddressLength = std::min<UINT>(a.addressLength, sizeof out.Address);
        std::memcpy(out.Address, a.address, std::min(sizeof out.Address, sizeof a.address));
        out.Index = a.index;
        out.Type = a.type;
        Put(out.IpAddressList.IpAddress.String, a.ipAddress);
        Put(out.IpAddressList.IpMask.String, a.ipMask);
        Put(out.GatewayList.IpAddress.String, "0.0.0.0");
        Put(out.GatewayList.IpMask.String, "0.0.0.0");
    }
    return 0;
}

DWORD WINAPI GetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG bytes, WINBOOL order) {
    if (!bytes)
        return plat::kErrorInvalidParameter;
    plat::MibIpForwardTable rows;
    plat::DWORD room = 0xFFFFFFFF;
    const DWORD err = plat::IpHelper().GetIpForwardTable(&rows, &room, order != FALSE);
    if (err != 0)
        return err;
    const ULONG need = static_cast<ULONG>(offsetof(MIB_IPFORWARDTABLE, table) +
                                          rows.table.size() * sizeof(MIB_IPFORWARDROW));
    if (!table || *bytes < need) {
        *bytes = need;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    table->dwNumEntries = static_cast<DWORD>(rows.table.size());
    if (!rows.table.empty())
        std::memcpy(table->table, rows.table.data(), rows.table.size() * sizeof(MIB_IPFORWARDROW));
    return 0;
}

DWORD WINAPI CreateIpForwardEntry(PMIB_IPFORWARDROW row) {
    if (!row)
        return plat::kErrorInvalidParameter;
    return plat::IpHelper().CreateIpForwardEntry(FromSystem(*row));
}

DWORD WINAPI DeleteIpForwardEntry(PMIB_IPFORWARDROW row) {
    if (!row)
        return plat::kErrorInvalidParameter;
    return plat::IpHelper().DeleteIpForwardEntry(FromSystem(*row));
}

}  // extern "C"
