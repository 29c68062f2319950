// The route table over the simulated forwarding table: ranges added through adapters as
// copies of their rows, and deleted exactly.
#include <gtest/gtest.h>

#include <fstream>

#include "common/scrambler.h"
#include "common/scrambler_keys.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/route.h"

namespace {

namespace simnet = plat::sim::iphlp;
using tunneltest::Addr;
using tunneltest::Row;

constexpr plat::DWORD kEth = 2;
constexpr plat::DWORD kWifi = 3;

// Compares only destination, mask, next hop and interface. Metric, type and protocol are ignored,
// so a user row counts as present whatever those fields hold.
bool SameRoute(const plat::MibIpForwardRow& a, const plat::MibIpForwardRow& b) {
    return a.dwForwardDest == b.dwForwardDest && a.dwForwardMask == b.dwForwardMask &&
           a.dwForwardNextHop == b.dwForwardNextHop && a.dwForwardIfIndex == b.dwForwardIfIndex;
}

class Route : public tunneltest::TunnelTest {
protected:
    void SetUp() override {
        // The base SetUp must run first: it points the simulation at this test's folder and
        // installs its own one-adapter table, which the two calls below then replace.
        TunnelTest::SetUp();
        simnet::SetAdapters({tunneltest::Adapter("eth0", kEth),
                             tunneltest::Adapter("wlan0", kWifi, plat::kIfTypeIeee80211)});
        // Both user rows are kept as members because they go into the base table here and are
        // looked for again in the table after deletion.
        m_userSame = Row("10.8.0.0", "255.255.0.0", "192.168.3.1", kWifi, 600);
        m_userOther = Row("172.16.0.0", "255.240.0.0", "192.168.2.254", kEth, 5);
        simnet::SetBaseRoutes({
            Row("192.168.2.0", "255.255.255.0", "0.0.0.0", kEth, 100),
            Row("0.0.0.0", "0.0.0.0", "192.168.2.1", kEth, 100),
            Row("0.0.0.0", "0.0.0.0", "192.168.3.1", kWifi, 600),
            m_userSame,   // exactly the row the wifi copy of 10.8.0.0/16 would be
            m_userOther,  // the user's own route to a range of the list
        });
    }

    std::vector<RouteItem> m_list = {
        {"10.8.0.0", "255.255.0.0"},
        {"172.16.0.0", "255.240.0.0"},
        {"203.0.113.0", "255.255.255.0"},
    };
    plat::MibIpForwardRow m_userSame;
    plat::MibIpForwardRow m_userOther;
};

TEST_F(Route, RangesAreAddedAsCopiesOfTheAdaptersFirstRow) {
    CRoute route;
    // A return of 1 means the table was read, and each of the three ranges became one new row.
    EXPECT_EQ(1, route.AddRoutes(kEth, 2, &m_list));
    const auto added = simnet::AddedRoutes();
    ASSERT_EQ(3u, added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(Addr(m_list[i].ip), added[i].dwForwardDest);
        EXPECT_EQ(Addr(m_list[i].mask), added[i].dwForwardMask);
        // Everything else is the adapter's first row (its connected network, not the default).
        EXPECT_EQ(0u, added[i].dwForwardNextHop);
        EXPECT_EQ(kEth, added[i].dwForwardIfIndex);
        EXPECT_EQ(100u, added[i].dwForwardMetric1);
        EXPECT_EQ(plat::kRouteTypeDirect, added[i].dwForwardType);
    }

    // An adapter without a row gets nothing.
    EXPECT_EQ(1, route.AddRoutes(77, 2, &m_list));
    // Interface 77 has no row to copy, so no rows are added and the count stays at 3, yet the call
    // still returns 1.
    EXPECT_EQ(3u, simnet::AddedRoutes().size());
}

TEST_F(Route, DeleteRemovesExactlyTheRowsAddedAndLeavesTheUsersRoutes) {
    CRoute route;
    ASSERT_EQ(1, route.AddRoutes(kEth, 2, &m_list));
    ASSERT_EQ(1, route.AddRoutes(kWifi, 2, &m_list));
    // Through wifi, 10.8.0.0/16 already existed (the user's): not recorded as ours.
    EXPECT_EQ(5u, simnet::AddedRoutes().size());
    EXPECT_EQ(5u, route.GetAddedRows().size());

    route.SetList(&m_list);
    EXPECT_EQ(1, route.DeleteRoutes());
    EXPECT_TRUE(simnet::AddedRoutes().empty());
    // m_userOther has the same destination and mask as a range of the list, yet it is not deleted:
    // deletion goes by the recorded rows, not by the ranges.
    EXPECT_TRUE(simnet::HiddenRoutes().empty());  // no row of the system or the user deleted
    EXPECT_TRUE(route.GetAddedRows().empty());

    plat::MibIpForwardTable table;
    // The buffer size given is 64 KiB, and 0 is the success code of the simulated table read.
    plat::DWORD bytes = 1 << 16;
    ASSERT_EQ(0u, plat::IpHelper().GetIpForwardTable(&table, &bytes, false));
    int userRows = 0;
    for (const auto& row : table.table)
        userRows += SameRoute(row, m_userSame) || SameRoute(row, m_userOther);
    // Adding the bool counts each matching row once, so 2 means both user rows are still in the
    // table.
    EXPECT_EQ(2, userRows);

    // After the record has been emptied, deleting again is still a success rather than an error.
    EXPECT_EQ(1, route.DeleteRoutes());  // nothing left to delete
}

TEST_F(Route, BadEntriesAreSkippedAndLogged) {
    // Each of the first five entries fails ParseRouteItem for a different reason. Each is skipped
    // with one warning, and the loop goes on to the good entry.
    const std::vector<RouteItem> list = {
        {"10.1.2", "255.255.255.0"},        // three parts
        {"10.1.2.0", "255.0.255.0"},        // mask with a hole
        {"10.1.2.300", "255.255.255.0"},    // part out of range
        {" 10.1.2.0", "255.255.255.0"},     // blank
        {"10.1.2.0/24", "255.255.255.0"},   // trailing text
        {"198.51.100.0", "255.255.255.0"},  // good
    };
    CRoute route;
    plat::LogCapture log;
    // The result is still 1: skipped entries do not fail the call.
    EXPECT_EQ(1, route.AddRoutes(kEth, 1, &list));
    ASSERT_EQ(1u, simnet::AddedRoutes().size());
    EXPECT_EQ(Addr("198.51.100.0"), simnet::AddedRoutes()[0].dwForwardDest);
    int skipped = 0;
    for (const auto& record : log.Records())
        skipped += record.level == plat::LogLevel::kWarn;
    EXPECT_EQ(5, skipped);
}

TEST_F(Route, CreationErrorsAreLoggedAndTheLoopGoesOn) {
    simnet::FailNextCreate(plat::kErrorAccessDenied);
    CRoute route;
    plat::LogCapture log;
    EXPECT_EQ(1, route.AddRoutes(kEth, 1, &m_list));
    EXPECT_EQ(2u, simnet::AddedRoutes().size());
    // The line holds the system code 5, the index 0 of the failed range and its address. The
    // second address in the line is the range's mask, not a next hop.
    EXPECT_TRUE(
        log.Contains(L"CreateIpForwardEntry error: 5   第0个  IP：10.8.0.0   网关:255.255.0.0 "));
}

TEST_F(Route, UnreadableTableAddsAndDeletesNothing) {
    CRoute route;
    // The failure is one-shot. This read fails, so AddRoutes returns 0, sets kTableError with a
    // text carrying code 5, and adds nothing.
    simnet::FailNextTableRead(plat::kErrorAccessDenied);
    EXPECT_EQ(0, route.AddRoutes(kEth, 1, &m_list));
    EXPECT_EQ(CRoute::kTableError, route.GetErrorCode());
    EXPECT_EQ(SOUI::SStringW(L"GetIpForwardTable error: 5"), route.GetErrorText());
    EXPECT_TRUE(simnet::AddedRoutes().empty());

    ASSERT_EQ(1, route.AddRoutes(kEth, 1, &m_list));
    simnet::FailNextTableRead(plat::kErrorAccessDenied);
    // A failed table read during deletion returns 0 and keeps all three recorded rows, so the next
    // call can still delete them.
    EXPECT_EQ(0, route.DeleteRoutes());
    EXPECT_EQ(3u, simnet::AddedRoutes().size());
    EXPECT_EQ(1, route.DeleteRoutes());  // the rows stayed recorded
    EXPECT_TRUE(simnet::AddedRoutes().empty());
}

TEST_F(Route, FailedDeletionIsKeptForTheNextCall) {
    CRoute route;
    ASSERT_EQ(1, route.AddRoutes(kEth, 1, &m_list));
    // Only the first recorded row fails to delete. The call still returns 1, that row stays
    // recorded (1 of 3), and the next call removes it.
    simnet::FailNextDelete(plat::kErrorAccessDenied);
    plat::LogCapture log;
    EXPECT_EQ(1, route.DeleteRoutes());
    EXPECT_TRUE(log.Contains(L"DeleteIpForwardEntry error: 5"));
    EXPECT_EQ(1u, route.GetAddedRows().size());
    EXPECT_EQ(1, route.DeleteRoutes());
    EXPECT_TRUE(simnet::AddedRoutes().empty());
}

TEST_F(Route, DefaultRouteFormAddsThroughTheFirstDefaultRow) {
    CRoute route;
    // With no list set, nothing is added, but the result is still 1.
    EXPECT_EQ(1, route.AddRoutesViaDefault());  // no list set
    EXPECT_TRUE(simnet::AddedRoutes().empty());
    route.SetList(&m_list);
    EXPECT_EQ(1, route.AddRoutesViaDefault());
    ASSERT_EQ(3u, simnet::AddedRoutes().size());
    EXPECT_EQ(Addr("192.168.2.1"), simnet::AddedRoutes()[0].dwForwardNextHop);
}

// Only the first bar splits, so the rest keeps any later bars. With no bar the result is false,
// and the two outputs are not checked.
TEST(RouteText, SubStringSplitsAtTheFirstBar) {
    CRoute route;
    std::string first = "x";
    std::string rest = "y";
    EXPECT_TRUE(route.SubString("1.2.3.0|255.255.255.0", first, rest));
    EXPECT_EQ("1.2.3.0", first);
    EXPECT_EQ("255.255.255.0", rest);
    EXPECT_TRUE(route.SubString("a|b|c", first, rest));
    EXPECT_EQ("a", first);
    EXPECT_EQ("b|c", rest);
    EXPECT_FALSE(route.SubString("no bar", first, rest));
}

TEST(RouteText, StrictAddressAndMaskReading) {
    plat::DWORD dest = 0;
    plat::DWORD mask = 0;
    EXPECT_TRUE(ParseRouteItem({"0.0.0.0", "0.0.0.0"}, dest, mask));
    EXPECT_TRUE(ParseRouteItem({"10.0.0.0", "255.0.0.0"}, dest, mask));
    EXPECT_EQ(Addr("10.0.0.0"), dest);
    EXPECT_TRUE(ParseRouteItem({"1.2.3.4", "255.255.255.255"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"1.2.3.4", "255.255.255.254x"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"1.2.3.4", "0.255.255.255"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"", "255.0.0.0"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"1.2.3.4.5", "255.0.0.0"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"1..3.4", "255.0.0.0"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"0001.2.3.4", "255.0.0.0"}, dest, mask));
    EXPECT_FALSE(ParseRouteItem({"-1.2.3.4", "255.0.0.0"}, dest, mask));
}

TEST_F(Route, RouteFileIsReadIntoTheOwnList) {
    const std::string plain = "1.2.3.0|255.255.255.0\nbad line\n5.6.0.0|255.255.0.0\n9.9.9.9|x";
    // The file is written encoded with the route key by XorHexEncode, in the form LoadFile reads.
    std::ofstream(ProgramFile("routes.dat"), std::ios::binary) << XorHexEncode(RouteKey(), plain);
    CRoute route;
    plat::LogCapture log;
    EXPECT_EQ(1, route.LoadFile(SOUI::SStringW(plat::Utf8ToWide(ProgramFile("routes.dat")))));
    // The first and third lines are read. "bad line" has no bar and logs the SubString error. The
    // last line lacks a line feed and is not read, so the own list holds 2 entries.
    ASSERT_EQ(2u, route.GetOwnList().size());  // the last line has no line feed
    EXPECT_EQ("5.6.0.0", route.GetOwnList()[1].ip);
    EXPECT_EQ("255.255.0.0", route.GetOwnList()[1].mask);
    EXPECT_TRUE(log.Contains(L"CRoute::SubString errror"));
    EXPECT_TRUE(log.Contains(L"路由表共： 2个"));

    // The own list is the default list of AddRoutes.
    EXPECT_EQ(1, route.AddRoutes(kEth, 1, nullptr));
    EXPECT_EQ(2u, simnet::AddedRoutes().size());

    CRoute missing;
    // A file that cannot be opened returns 0 with kFileError.
    EXPECT_EQ(0, missing.LoadFile(L"/nonexistent/routes.dat"));
    EXPECT_EQ(CRoute::kFileError, missing.GetErrorCode());
    EXPECT_EQ(SOUI::SStringW(L" 路由表 打开文件失败"), missing.GetErrorText());
}

}  // namespace
