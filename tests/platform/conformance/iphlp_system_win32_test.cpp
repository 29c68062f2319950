// The IP Helper calls the resolver library (c-ares) makes at its start, called as it calls them:
// the network parameters' buffer-size protocol and the unicast address table with its
// loopback rows. The same rows run against the system's iphlpapi.dll (Wine's, or a PC's, in
// test_platform) and against the tests' double of it (test_doubles, which sits beside it), so the
// double answers as the system does. Record sizes are the x64 SDK's.
#ifdef _WIN32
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

#include <cstddef>
#include <vector>

namespace {

#ifdef _WIN64
static_assert(sizeof(FIXED_INFO) == 600, "FIXED_INFO of x64");
static_assert(sizeof(IP_ADDR_STRING) == 48, "IP_ADDR_STRING of x64");
static_assert(offsetof(FIXED_INFO, DnsServerList) == 272, "FIXED_INFO of x64");
static_assert(sizeof(MIB_UNICASTIPADDRESS_ROW) == 80, "MIB_UNICASTIPADDRESS_ROW of x64");
static_assert(offsetof(MIB_UNICASTIPADDRESS_TABLE, Table) == 8, "MIB_UNICASTIPADDRESS_TABLE");
#endif

// The loopback interface's type, as c-ares looks for it.
constexpr ULONG64 kSoftwareLoopback = 24;

// GetNetworkParams: no size, 87; no buffer or too small a one, 111 with the size it needs,
// whatever size was given; then the record, its server list inside the buffer.
TEST(IpHelperSystemConformance, NetworkParamsTellTheSizeTheyNeed) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), ::GetNetworkParams(nullptr, nullptr));
    ULONG need = 0;
    ASSERT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW), ::GetNetworkParams(nullptr, &need));
    ASSERT_GE(need, sizeof(FIXED_INFO));
    for (const ULONG given : {ULONG{1}, need, ULONG{1} << 20}) {
        SCOPED_TRACE(given);
        ULONG size = given;
        EXPECT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW), ::GetNetworkParams(nullptr, &size));
        EXPECT_EQ(need, size);
    }
    std::vector<char> buffer(need + 64);
    auto* info = reinterpret_cast<FIXED_INFO*>(buffer.data());
    ULONG size = need - 1;
    EXPECT_EQ(static_cast<DWORD>(ERROR_BUFFER_OVERFLOW), ::GetNetworkParams(info, &size));
    EXPECT_EQ(need, size);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), ::GetNetworkParams(info, &size));
    EXPECT_NE('\0', info->HostName[0]);
    const char* const begin = buffer.data();
    const char* const end = begin + need;
    for (const IP_ADDR_STRING* server = &info->DnsServerList; server; server = server->Next) {
        const auto* at = reinterpret_cast<const char*>(server);
        ASSERT_TRUE(at >= begin && at + sizeof(IP_ADDR_STRING) <= end) << "a server outside";
    }
}

// GetUnicastIpAddressTable: no table or another family, 87; IPv4's rows are IPv4 and hold the
// loopback interface's 127.0.0.1; the table goes back through FreeMibTable.
TEST(IpHelperSystemConformance, UnicastAddressesHoldTheLoopbackInterface) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
              ::GetUnicastIpAddressTable(AF_INET, nullptr));
    for (const ADDRESS_FAMILY family : {ADDRESS_FAMILY{AF_IPX}, ADDRESS_FAMILY{99}}) {
        SCOPED_TRACE(family);
        PMIB_UNICASTIPADDRESS_TABLE table = nullptr;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER),
                  ::GetUnicastIpAddressTable(family, &table));
        EXPECT_EQ(nullptr, table);
    }
    PMIB_UNICASTIPADDRESS_TABLE v4 = nullptr;
    ASSERT_EQ(static_cast<DWORD>(NO_ERROR), ::GetUnicastIpAddressTable(AF_INET, &v4));
    ASSERT_NE(nullptr, v4);
    bool loopback = false;
    for (ULONG i = 0; i < v4->NumEntries; ++i) {
        const MIB_UNICASTIPADDRESS_ROW& row = v4->Table[i];
        EXPECT_EQ(AF_INET, row.Address.si_family);
        if (row.InterfaceLuid.Info.IfType == kSoftwareLoopback &&
            row.Address.Ipv4.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            loopback = true;
    }
    EXPECT_TRUE(loopback);
    PMIB_UNICASTIPADDRESS_TABLE all = nullptr;
    ASSERT_EQ(static_cast<DWORD>(NO_ERROR), ::GetUnicastIpAddressTable(AF_UNSPEC, &all));
    ASSERT_NE(nullptr, all);
    ULONG v4InAll = 0;
    for (ULONG i = 0; i < all->NumEntries; ++i)
        v4InAll += all->Table[i].Address.si_family == AF_INET ? 1 : 0;
    EXPECT_EQ(v4->NumEntries, v4InAll);
    ::FreeMibTable(all);
    ::FreeMibTable(v4);
}

}  // namespace
#endif  // _WIN32
