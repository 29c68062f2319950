// iphlpapi.dll for tests under Wine: the adapter list and the IPv4 forwarding table of the
// platform simulation, so route writes land in its state folder and never in the routes of
// the machine the tests run on; and the network parameters and unicast addresses the resolver
// library (c-ares) asks for, from the same adapters (the simulation knows no DNS servers: the
// tests name theirs in the platform's settings).
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <iphlpapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"

namespace {

// Rows pass between the system's record and plat::MibIpForwardRow by raw memcpy, in FromSystem and
// in GetIpForwardTable's block copy, so the two layouts must be the same size. A field added to
// either one fails the build here instead of shifting every later row.
static_assert(sizeof(MIB_IPFORWARDROW) == sizeof(plat::MibIpForwardRow), "row layout");
// The records of the x64 SDK (the doubles are built for the program's architecture).
static_assert(sizeof(void*) != 8 || sizeof(IP_ADAPTER_INFO) == 704, "IP_ADAPTER_INFO of x64");
// The left operand is true on any build whose pointers are not 8 bytes wide, so there these checks
// always pass and only the x64 sizes are enforced.
static_assert(sizeof(void*) != 8 || sizeof(FIXED_INFO) == 600, "FIXED_INFO of x64");
// Checked on every architecture, because GetUnicastIpAddressTable sizes its heap block from this
// row size.
static_assert(sizeof(MIB_UNICASTIPADDRESS_ROW) == 80, "MIB_UNICASTIPADDRESS_ROW");
// GetUnicastIpAddressTable allocates this offset plus one row per entry, so on x64 the rows must
// begin 8 bytes in.
static_assert(sizeof(void*) != 8 || offsetof(MIB_UNICASTIPADDRESS_TABLE, Table) == 8,
              "MIB_UNICASTIPADDRESS_TABLE of x64");

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
    // Truncates to N - 1 characters so the terminator always fits. For example, a 10-character
    // text put into char[8] keeps 7 characters and puts '\0' at index 7. Empty text writes only
    // the terminator.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.c_str(), n);
    field[n] = '\0';
}

plat::MibIpForwardRow FromSystem(const MIB_IPFORWARDROW& row) {
    plat::MibIpForwardRow out;
    // This copies bytes rather than fields, so it is correct only while the size assertion above
    // holds.
    std::memcpy(static_cast<void*>(&out), &row, sizeof out);
    return out;
}

// The need in the system's own record sizes.
ULONG AdapterBytes(size_t count) {
    // The need is whole system records, one per adapter, with no header, because the list is an
    // array chained through Next. For example, 3 adapters on x64 need 3 * 704 = 2112 bytes.
    return static_cast<ULONG>(count * sizeof(IP_ADAPTER_INFO));
}

}  // namespace

extern "C" {

// Reads the simulation's adapters through plat::IpHelper, then lays them out as an array of system
// records in the caller's buffer. A null buffer, or one smaller than the need, gets
// ERROR_BUFFER_OVERFLOW with *bytes set to the need, so callers query first and call again.
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG bytes) {
    if (!bytes)
        return plat::kErrorInvalidParameter;
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD room = 0xFFFFFFFF;  // the system's record sizes are counted below
    const DWORD err = plat::IpHelper().GetAdaptersInfo(&adapters, &room);
    // An error from the simulation, such as an empty adapter list, returns before *bytes is
    // touched, so no size is reported with it.
    if (err != 0)
        return err;
    if (!buffer || *bytes < AdapterBytes(adapters.size())) {
        *bytes = AdapterBytes(adapters.size());
        return ERROR_BUFFER_OVERFLOW;
    }
    // Every field the loop leaves unset reads as zero or an empty string.
    std::memset(buffer, 0, AdapterBytes(adapters.size()));
    for (size_t i = 0; i < adapters.size(); ++i) {
        const plat::IpAdapterInfo& a = adapters[i];
        IP_ADAPTER_INFO& out = buffer[i];
        // Each Next points at the following element of the same buffer, and the last one is null,
        // so a walker following Next stops after the adapter count.
        out.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
        out.ComboIndex = a.index;
        Put(out.AdapterName, a.adapterName);
        Put(out.Description, a.description);
        // The length is clamped to the Address array, so a larger simulated length never claims
        // bytes past it. The copy likewise takes the smaller of the two arrays.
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

// The need is the header up to the table field plus one row per route. A null table or a short
// buffer gets ERROR_INSUFFICIENT_BUFFER, not the ERROR_BUFFER_OVERFLOW of GetAdaptersInfo. order
// reaches the simulation as a bool.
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
    // The count is written even for an empty table. memcpy is skipped then, because data() of an
    // empty vector may be null.
    if (!rows.table.empty())
        std::memcpy(table->table, rows.table.data(), rows.table.size() * sizeof(MIB_IPFORWARDROW));
    return 0;
}

DWORD WINAPI CreateIpForwardEntry(PMIB_IPFORWARDROW row) {
    if (!row)
        return plat::kErrorInvalidParameter;
    // Errors from the simulation, such as a duplicate route or an injected fault, come back
    // unchanged.
    return plat::IpHelper().CreateIpForwardEntry(FromSystem(*row));
}

DWORD WINAPI DeleteIpForwardEntry(PMIB_IPFORWARDROW row) {
    if (!row)
        return plat::kErrorInvalidParameter;
    return plat::IpHelper().DeleteIpForwardEntry(FromSystem(*row));
}

DWORD WINAPI GetNetworkParams(PFIXED_INFO info, PULONG bytes) {
    if (!bytes)
        return ERROR_INVALID_PARAMETER;
    // The record has a fixed size, so the need is always sizeof(FIXED_INFO). Memset leaves every
    // list in it empty, including the DNS servers.
    if (!info || *bytes < sizeof(FIXED_INFO)) {
        *bytes = sizeof(FIXED_INFO);
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(info, 0, sizeof(FIXED_INFO));
    ::DWORD length = sizeof info->HostName;
    // If the name cannot be read, for example because it is longer than the field, it is left
    // empty rather than partial. length is reset before the second call because each call may
    // overwrite it.
    if (!::GetComputerNameExA(ComputerNameDnsHostname, info->HostName, &length))
        info->HostName[0] = '\0';
    length = sizeof info->DomainName;
    if (!::GetComputerNameExA(ComputerNameDnsDomain, info->DomainName, &length))
        info->DomainName[0] = '\0';
    info->NodeType = BROADCAST_NODETYPE;
    return ERROR_SUCCESS;
}

// Builds the rows in a local list: the loopback's IPv4 and IPv6 addresses, then one row per
// adapter with usable addresses. It keeps the rows of the asked family and returns them in one
// block from the process heap, which FreeMibTable releases. There is no size query: the caller
// receives a pointer.
DWORD WINAPI GetUnicastIpAddressTable(ADDRESS_FAMILY family, PMIB_UNICASTIPADDRESS_TABLE* table) {
    // AF_UNSPEC keeps both families. Any other family is refused before *table is written.
    if (!table || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6))
        return ERROR_INVALID_PARAMETER;
    *table = nullptr;
    struct Row {
        ADDRESS_FAMILY family;
        uint32_t v4;  // network order
        NET_IFINDEX index;
        UINT8 prefix;
        ULONG64 luidType;
    };
    std::vector<Row> rows;
    // The loopback interface, as Windows lists it (index 1, 127.0.0.1/8 and ::1/128).
    constexpr ULONG64 kLoopbackType = 24;
    rows.push_back({AF_INET, htonl(INADDR_LOOPBACK), 1, 8, kLoopbackType});
    rows.push_back({AF_INET6, 0, 1, 128, kLoopbackType});
    std::vector<plat::IpAdapterInfo> adapters;
    plat::DWORD room = 0xFFFFFFFF;
    // No adapter (the adapter list's ERROR_NO_DATA) leaves the loopback interface's rows: the
    // system's table has them always.
    const DWORD err = plat::IpHelper().GetAdaptersInfo(&adapters, &room);
    // Only errors other than the empty list's ERROR_NO_DATA stop the call.
    if (err != 0 && err != plat::kErrorNoData)
        return err;
    for (const plat::IpAdapterInfo& a : adapters) {
        IN_ADDR address{};
        IN_ADDR mask{};
        if (::inet_pton(AF_INET, a.ipAddress.c_str(), &address) != 1 ||
            address.s_addr == INADDR_ANY || ::inet_pton(AF_INET, a.ipMask.c_str(), &mask) != 1)
            continue;
        UINT8 prefix = 0;
        for (uint32_t bits = ntohl(mask.s_addr); bits & 0x80000000u; bits <<= 1)
            ++prefix;
        rows.push_back({AF_INET, address.s_addr, a.index, prefix, a.type});
    }
    std::vector<Row> chosen;
    for (const Row& row : rows)
        if (family == AF_UNSPEC || row.family == family)
            chosen.push_back(row);
    if (chosen.empty())
        return ERROR_NOT_FOUND;
    // For example, two rows on x64 need 8 + 2 * 80 = 176 bytes.
    const size_t size = offsetof(MIB_UNICASTIPADDRESS_TABLE, Table) +
                        chosen.size() * sizeof(MIB_UNICASTIPADDRESS_ROW);
    // HEAP_ZERO_MEMORY leaves every field not set below at zero, including the first 15 bytes of
    // the IPv6 address.
    auto* made = static_cast<PMIB_UNICASTIPADDRESS_TABLE>(
        ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    if (!made)
        return ERROR_NOT_ENOUGH_MEMORY;
    made->NumEntries = static_cast<ULONG>(chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
        MIB_UNICASTIPADDRESS_ROW& out = made->Table[i];
        const Row& row = chosen[i];
        out.Address.si_family = row.family;
        if (row.family == AF_INET) {
            out.Address.Ipv4.sin_addr.s_addr = row.v4;
        } else {
            out.Address.Ipv6.sin6_addr.s6_addr[15] = 1;  // ::1
        }
        out.InterfaceIndex = row.index;
        out.InterfaceLuid.Info.IfType = row.luidType;
        out.InterfaceLuid.Info.NetLuidIndex = row.index;
        // Only rows with index 1 get well-known origins. That is the loopback, and also any
        // adapter the simulation gives index 1.
        out.PrefixOrigin = row.index == 1 ? IpPrefixOriginWellKnown : IpPrefixOriginManual;
        out.SuffixOrigin = row.index == 1 ? IpSuffixOriginWellKnown : IpSuffixOriginManual;
        out.ValidLifetime = 0xFFFFFFFF;
        out.PreferredLifetime = 0xFFFFFFFF;
        out.OnLinkPrefixLength = row.prefix;
        out.DadState = IpDadStatePreferred;
    }
    *table = made;
    return ERROR_SUCCESS;
}

// Frees on the same process heap that GetUnicastIpAddressTable allocates from. A null pointer is
// ignored.
VOID WINAPI FreeMibTable(PVOID memory) {
    if (memory)
        ::HeapFree(::GetProcessHeap(), 0, memory);
}

}  // extern "C"
