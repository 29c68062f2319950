// The iphlpapi double's answers to the calls of the resolver library (c-ares) that only the
// double can be given a machine for: the simulation's adapters.
#include <winsock2.h>
// winsock2.h before windows.h
#include <windows.h>
// the Win32 headers first
#include <ws2tcpip.h>
// the socket headers before the IP Helper's (its address tables)
#include <iphlpapi.h>
// The layer names these itself.
#undef S_OK
#undef S_FALSE

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/iphlp.h"
#include "platform/sim.h"

namespace {

class IphlpDouble : public ::testing::Test {
protected:
    void SetUp() override { plat::sim::Reset(); }
    void TearDown() override { plat::sim::Reset(); }
};

// The unicast addresses the resolver library reads: the loopback interface's always (no
// adapter is no error), and each adapter's IPv4 address with its prefix and index.
TEST_F(IphlpDouble, UnicastAddressesAreTheLoopbackAndTheSimulationsAdapters) {
    struct Row {
        std::string address;
        ULONG index;
        int prefix;
        ULONG64 type;
    };
    const auto rows = [] {
        std::vector<Row> out;
        PMIB_UNICASTIPADDRESS_TABLE table = nullptr;
        EXPECT_EQ(static_cast<DWORD>(NO_ERROR), ::GetUnicastIpAddressTable(AF_INET, &table));
        if (!table)
            return out;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_UNICASTIPADDRESS_ROW& row = table->Table[i];
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &row.Address.Ipv4.sin_addr, text, sizeof text);
            out.push_back(
                {text, row.InterfaceIndex, row.OnLinkPrefixLength, row.InterfaceLuid.Info.IfType});
        }
        ::FreeMibTable(table);
        return out;
    };
    plat::sim::iphlp::SetAdapters({});
    std::vector<Row> found = rows();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ("127.0.0.1", found[0].address);
    EXPECT_EQ(8, found[0].prefix);
    EXPECT_EQ(24u, found[0].type);  // IF_TYPE_SOFTWARE_LOOPBACK

    plat::IpAdapterInfo wifi;
    wifi.adapterName = "{0D7E33A1-1111-2222-3333-444455556666}";
    wifi.addressLength = 6;
    wifi.index = 7;
    wifi.type = plat::kIfTypeIeee80211;
    wifi.ipAddress = "10.1.2.3";
    wifi.ipMask = "255.255.0.0";
    plat::sim::iphlp::SetAdapters({wifi});
    found = rows();
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ("10.1.2.3", found[1].address);
    EXPECT_EQ(7u, found[1].index);
    EXPECT_EQ(16, found[1].prefix);
    EXPECT_EQ(static_cast<ULONG64>(plat::kIfTypeIeee80211), found[1].type);
}

}  // namespace
