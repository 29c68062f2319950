// IP Helper: the adapter list and the IPv4 forwarding table, shaped like
// GetAdaptersInfo, GetIpForwardTable, CreateIpForwardEntry and
// DeleteIpForwardEntry. Every call returns a Win32 error number (0 = success).
//
// The adapters and the routes are this machine's own; a connected tunnel adds
// its adapter, and route writes go to an overlay: the real table is never
// changed.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

// Byte counts of the records, as the size protocols count them.
constexpr DWORD kIpAdapterInfoSize = 648;
constexpr DWORD kIpForwardRowSize = 56;
constexpr DWORD kIpForwardTableHeaderSize = 4;

// Adapter types (MIB_IF_TYPE_* / IF_TYPE_*).
constexpr UINT kIfTypeOther = 1;
constexpr UINT kIfTypeEthernet = 6;
constexpr UINT kIfTypePpp = 23;
constexpr UINT kIfTypePropVirtual = 53;
constexpr UINT kIfTypeIeee80211 = 71;

// Route types and protocols.
constexpr DWORD kRouteTypeDirect = 3;
constexpr DWORD kRouteTypeIndirect = 4;
constexpr DWORD kRouteProtoLocal = 2;
constexpr DWORD kRouteProtoNetmgmt = 3;

struct IpAdapterInfo {
    std::string adapterName;  // "eth0"; a tunnel's is its GUID in braces
    std::string description;
    DWORD addressLength = 0;
    BYTE address[8] = {};
    DWORD index = 0;
    UINT type = 0;
    std::string ipAddress;  // dotted text, "0.0.0.0" when none
    std::string ipMask;
};

// Addresses and masks in network byte order, as inet_addr gives them.
struct MibIpForwardRow {
    DWORD dwForwardDest = 0;
    DWORD dwForwardMask = 0;
    DWORD dwForwardPolicy = 0;
    DWORD dwForwardNextHop = 0;
    DWORD dwForwardIfIndex = 0;
    DWORD dwForwardType = 0;
    DWORD dwForwardProto = 0;
    DWORD dwForwardAge = 0;
    DWORD dwForwardNextHopAS = 0;
    DWORD dwForwardMetric1 = 0;
    DWORD dwForwardMetric2 = 0;
    DWORD dwForwardMetric3 = 0;
    DWORD dwForwardMetric4 = 0;
    DWORD dwForwardMetric5 = 0;
};

struct MibIpForwardTable {
    DWORD dwNumEntries = 0;
    std::vector<MibIpForwardRow> table;
};

class IIpHelper {
public:
    virtual ~IIpHelper() = default;

    // Adapters sorted by index. buffer may be null. *bytes is the room offered
    // (kIpAdapterInfoSize per adapter); too little: 111 with *bytes set to the
    // need. No adapter at all: 232. On success the buffer holds the adapters.
    virtual DWORD GetAdaptersInfo(std::vector<IpAdapterInfo>* buffer, DWORD* bytes) = 0;

    // The forwarding table. table may be null. Too little room in *bytes:
    // 122 with *bytes set to the need. order sorts by destination.
    virtual DWORD GetIpForwardTable(MibIpForwardTable* table, DWORD* bytes, bool order) = 0;

    // 5010 when an identical route (destination, mask, next hop, interface)
    // exists; 87 for an unknown interface or a destination with host bits
    // outside the mask; 5 without the right.
    virtual DWORD CreateIpForwardEntry(const MibIpForwardRow& row) = 0;

    // Deletes exactly the row with that destination, mask, next hop and
    // interface; 1168 when there is none.
    virtual DWORD DeleteIpForwardEntry(const MibIpForwardRow& row) = 0;
};

// The backend in use (real adapters and routes with the simulated overlay).
IIpHelper& IpHelper();

}  // namespace plat
