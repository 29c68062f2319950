// Adapters and the IPv4 forwarding table through iphlpapi. The room offered and the need
// reported are the system's own byte counts.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"

namespace plat {
namespace {

// Copies the caller's row byte for byte into the system's row; the static_assert stops the build
// if the system's row is not kIpForwardRowSize bytes.
MIB_IPFORWARDROW ToSystem(const MibIpForwardRow& row) {
    static_assert(sizeof(MIB_IPFORWARDROW) == kIpForwardRowSize, "row layout");
    MIB_IPFORWARDROW out;
    std::memcpy(&out, &row, sizeof out);
    return out;
}

class Win32IpHelper : public IIpHelper {
public:
    // *bytes is the room offered in bytes; a vector of at least one byte keeps data() usable when
    // it is zero.
    DWORD GetAdaptersInfo(std::vector<IpAdapterInfo>* buffer, DWORD* bytes) override {
        if (!bytes)
            return kErrorInvalidParameter;
        std::vector<BYTE> raw(*bytes ? *bytes : 1);
        ULONG size = *bytes;
        auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(raw.data());
        // With no buffer, nullptr goes to the system, so the call only reports its need; that
        // count is written back to *bytes whether or not the call succeeds.
        const DWORD err = ::GetAdaptersInfo(buffer ? first : nullptr, &size);
        *bytes = size;
        if (err != 0 || !buffer)
            return err;
        buffer->clear();
        // The system's adapters form a linked list through Next; only the first entry of each
        // adapter's IpAddressList is copied.
        for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
            IpAdapterInfo info;
            info.adapterName = a->AdapterName;
            info.description = a->Description;
            info.addressLength = a->AddressLength;
            std::memcpy(info.address, a->Address, sizeof info.address);
            info.index = a->Index;
            info.type = a->Type;
            info.ipAddress = a->IpAddressList.IpAddress.String;
            info.ipMask = a->IpAddressList.IpMask.String;
            buffer->push_back(std::move(info));
        }
        return 0;
    }

    DWORD GetIpForwardTable(MibIpForwardTable* table, DWORD* bytes, bool order) override {
        if (!bytes)
            return kErrorInvalidParameter;
        std::vector<BYTE> raw(*bytes ? *bytes : 1);
        ULONG size = *bytes;
        auto* t = reinterpret_cast<MIB_IPFORWARDTABLE*>(raw.data());
        // `order` asks the system to sort the table it returns.
        const DWORD err = ::GetIpForwardTable(table ? t : nullptr, &size, order ? TRUE : FALSE);
        *bytes = size;
        if (err != 0 || !table)
            return err;
        table->dwNumEntries = t->dwNumEntries;
        table->table.resize(t->dwNumEntries);
        // Rows are copied unchanged, as many as dwNumEntries says; an empty table skips the copy.
        if (t->dwNumEntries)
            std::memcpy(table->table.data(), t->table, t->dwNumEntries * sizeof(MIB_IPFORWARDROW));
        return 0;
    }

    DWORD CreateIpForwardEntry(const MibIpForwardRow& row) override {
        MIB_IPFORWARDROW r = ToSystem(row);
        return ::CreateIpForwardEntry(&r);
    }

    DWORD DeleteIpForwardEntry(const MibIpForwardRow& row) override {
        MIB_IPFORWARDROW r = ToSystem(row);
        return ::DeleteIpForwardEntry(&r);
    }
};

}  // namespace

// The one helper is built on first use and kept for the life of the process.
IIpHelper& IpHelper() {
    static Win32IpHelper helper;
    return helper;
}

}  // namespace plat
