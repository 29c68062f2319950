// Adapters and routes are each machine's own (Wine shows the host's), so the tables check the
// buffer-size protocols and the shape of what comes back.
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "tests/platform/conformance/conformance.h"

namespace {

using IpHelperConformance = conformance::Conformance;

// Accepts only text made of digits and exactly three dots, a check of an address's shape rather
// than of its value.
bool IsDotted(const std::string& text) {
    int dots = 0;
    for (const char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

// The size protocol: a null buffer gives overflow with the byte count it needs, a buffer one byte
// short still overflows and gets the same count back, and the exact count succeeds; a machine with
// no adapter skips the test.
TEST_F(IpHelperConformance, AdapterListSizeProtocol) {
    auto& ip = plat::IpHelper();
    DWORD bytes = 0;
    const DWORD first = ip.GetAdaptersInfo(nullptr, &bytes);
    if (first == plat::kErrorNoData)
        GTEST_SKIP() << "no adapter on this machine";
    ASSERT_EQ(plat::kErrorBufferOverflow, first);
    ASSERT_GT(bytes, 0u);
    std::vector<plat::IpAdapterInfo> adapters;
    DWORD small = bytes - 1;
    EXPECT_EQ(plat::kErrorBufferOverflow, ip.GetAdaptersInfo(&adapters, &small));
    EXPECT_EQ(bytes, small);
    ASSERT_EQ(0u, ip.GetAdaptersInfo(&adapters, &bytes));
    ASSERT_FALSE(adapters.empty());
    // Only the shape of each adapter's name and addresses is checked, since their values are the
    // machine's own.
    for (const auto& a : adapters) {
        EXPECT_FALSE(a.adapterName.empty());
        EXPECT_TRUE(IsDotted(a.ipAddress)) << a.ipAddress;
        EXPECT_TRUE(IsDotted(a.ipMask)) << a.ipMask;
    }
}

// The route table answers a null buffer with insufficient-buffer rather than overflow, and the
// size it asks for covers at least the header.
TEST_F(IpHelperConformance, RouteTableSizeProtocol) {
    auto& ip = plat::IpHelper();
    DWORD bytes = 0;
    ASSERT_EQ(plat::kErrorInsufficientBuffer, ip.GetIpForwardTable(nullptr, &bytes, true));
    ASSERT_GE(bytes, plat::kIpForwardTableHeaderSize);
    plat::MibIpForwardTable table;
    ASSERT_EQ(0u, ip.GetIpForwardTable(&table, &bytes, true));
    // The size given must hold the header plus one fixed-size row per entry; with three entries,
    // bytes is at least the header size plus three row sizes.
    EXPECT_EQ(table.dwNumEntries, table.table.size());
    EXPECT_LE(plat::kIpForwardTableHeaderSize + table.dwNumEntries * plat::kIpForwardRowSize,
              bytes);
}

// Deleting a route that does not exist must return an error code rather than 0.
TEST_F(IpHelperConformance, DeletingAMissingRouteFails) {
    if (conformance::UnderWine())
        GTEST_SKIP() << "Wine's route writes are stubs that answer 0";
    plat::MibIpForwardRow row;
    row.dwForwardDest = 0x0A0B0C00;  // network order does not matter: no such route
    row.dwForwardMask = 0x00FFFFFF;
    row.dwForwardNextHop = 0x01020304;
    row.dwForwardIfIndex = 0x7FFF;
    EXPECT_NE(0u, plat::IpHelper().DeleteIpForwardEntry(row));
}

}  // namespace
