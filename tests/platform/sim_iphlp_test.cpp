/*
 * Checks the simulated IP helper: adapter lists and the IPv4 route table, both read with the
 * size-then-fill protocol of the Windows calls they copy. Adapter lists are either set by the test
 * or taken from this machine. Routes are a base table plus an overlay of added routes and hidden
 * base routes, which create and delete edit and Reboot clears. The tests also check that these
 * writes leave /proc/net/route unchanged. A route's identity is its destination, mask, next hop
 * and interface index, as InTable compares them. The last test checks the parser that turns
 * /proc/net/route text into rows.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/sim.h"
#include "platform/src/posix/route_table_linux.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
using plat::MibIpForwardRow;
namespace iphlp = plat::sim::iphlp;

// inet_addr gives the address in network byte order, the form the rows hold, so values from Ip
// compare directly with table fields.
DWORD Ip(const char* text) {
    return inet_addr(text);
}

plat::IpAdapterInfo Adapter(const std::string& name, DWORD index, plat::UINT type) {
    plat::IpAdapterInfo a;
    a.adapterName = name;
    a.description = name;
    a.index = index;
    a.type = type;
    a.addressLength = 6;
    for (int i = 0; i < 6; ++i)
        a.address[i] = static_cast<plat::BYTE>(0x10 * index + i);
    a.ipAddress = "192.168.1." + std::to_string(index);
    a.ipMask = "255.255.255.0";
    return a;
}

MibIpForwardRow Row(const char* dest, const char* mask, const char* nextHop, DWORD ifIndex,
                    DWORD metric = 25) {
    MibIpForwardRow r;
    r.dwForwardDest = Ip(dest);
    r.dwForwardMask = Ip(mask);
    r.dwForwardNextHop = Ip(nextHop);
    r.dwForwardIfIndex = ifIndex;
    // A zero next hop marks an on-link route; any other value marks a route through a gateway.
    r.dwForwardType = r.dwForwardNextHop == 0 ? plat::kRouteTypeDirect : plat::kRouteTypeIndirect;
    r.dwForwardProto = plat::kRouteProtoNetmgmt;
    r.dwForwardMetric1 = metric;
    return r;
}

// The two-call read of the table.
DWORD ReadTable(plat::MibIpForwardTable* table) {
    DWORD bytes = 0;
    // The first call, with a null table, only measures; any result other than
    // kErrorInsufficientBuffer, such as an injected fault, is returned without a second call.
    const DWORD first = plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false);
    if (first != plat::kErrorInsufficientBuffer)
        return first;
    return plat::IpHelper().GetIpForwardTable(table, &bytes, false);
}

bool InTable(const MibIpForwardRow& row) {
    plat::MibIpForwardTable table;
    EXPECT_EQ(0u, ReadTable(&table));
    for (const auto& r : table.table) {
        // Metric, type and protocol are left out of the comparison, so rows that differ only in
        // these count as the same route.
        if (r.dwForwardDest == row.dwForwardDest && r.dwForwardMask == row.dwForwardMask &&
            r.dwForwardNextHop == row.dwForwardNextHop &&
            r.dwForwardIfIndex == row.dwForwardIfIndex) {
            return true;
        }
    }
    return false;
}

std::string ProcRoute() {
    // Reads the real kernel table, only to show that simulated writes leave it unchanged.
    std::ifstream in("/proc/net/route");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using SimAdapters = simtest::SimTest;

TEST_F(SimAdapters, BufferOverflowProtocol) {
    iphlp::SetAdapters({Adapter("eth0", 2, plat::kIfTypeEthernet),
                        Adapter("wlan0", 3, plat::kIfTypeIeee80211),
                        Adapter("eth1", 4, plat::kIfTypeEthernet)});
    std::vector<plat::IpAdapterInfo> list(1);
    DWORD bytes = plat::kIpAdapterInfoSize;
    // A buffer for one adapter is too small for three, and bytes comes back as the size needed for
    // all of them.
    EXPECT_EQ(plat::kErrorBufferOverflow, plat::IpHelper().GetAdaptersInfo(&list, &bytes));
    EXPECT_EQ(3u * plat::kIpAdapterInfoSize, bytes);
    // A null list is too small whatever bytes says.
    EXPECT_EQ(plat::kErrorBufferOverflow, plat::IpHelper().GetAdaptersInfo(nullptr, &bytes));
    // With bytes large enough, the call fills the vector, growing it from one element to three, in
    // the order the adapters were set.
    ASSERT_EQ(0u, plat::IpHelper().GetAdaptersInfo(&list, &bytes));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("eth0", list[0].adapterName);
    EXPECT_EQ(0x20, list[0].address[0]);
    EXPECT_EQ(plat::kIfTypeIeee80211, list[1].type);
    EXPECT_EQ(4u, list[2].index);
}

TEST_F(SimAdapters, OneAdapterFitsTheFirstBuffer) {
    iphlp::SetAdapters({Adapter("eth0", 2, plat::kIfTypeEthernet)});
    std::vector<plat::IpAdapterInfo> list(1);
    DWORD bytes = plat::kIpAdapterInfoSize;
    // With exactly one entry's worth of room, a single adapter succeeds on the first call.
    ASSERT_EQ(0u, plat::IpHelper().GetAdaptersInfo(&list, &bytes));
    ASSERT_EQ(1u, list.size());
}

TEST_F(SimAdapters, NoAdaptersAndInjectedFailure) {
    iphlp::SetAdapters({});
    DWORD bytes = 0;
    // An empty adapter list gives kErrorNoData, not a zero-size success.
    EXPECT_EQ(plat::kErrorNoData, plat::IpHelper().GetAdaptersInfo(nullptr, &bytes));
    iphlp::UseRealAdapters();
    // The fault applies to the real adapter list too, and setting it to 0 turns it off.
    iphlp::FailAdaptersInfo(31);
    EXPECT_EQ(31u, plat::IpHelper().GetAdaptersInfo(nullptr, &bytes));
    iphlp::FailAdaptersInfo(0);
    EXPECT_NE(31u, plat::IpHelper().GetAdaptersInfo(nullptr, &bytes));
}

TEST_F(SimAdapters, RealAdaptersAreThisMachinesWithoutLoopback) {
    std::vector<plat::IpAdapterInfo> list;
    DWORD bytes = 0;
    const DWORD first = plat::IpHelper().GetAdaptersInfo(nullptr, &bytes);
    if (first == plat::kErrorNoData)
        GTEST_SKIP() << "no network adapter on this machine";
    // With adapters present, the null call must ask for a bigger buffer.
    ASSERT_EQ(plat::kErrorBufferOverflow, first);
    ASSERT_EQ(0u, plat::IpHelper().GetAdaptersInfo(&list, &bytes));
    DWORD previous = 0;
    for (const auto& a : list) {
        EXPECT_NE("lo", a.adapterName);
        EXPECT_TRUE(std::filesystem::exists("/sys/class/net/" + a.adapterName)) << a.adapterName;
        EXPECT_EQ(if_nametoindex(a.adapterName.c_str()), a.index);
        // Adapters come in strictly rising interface-index order, and each index equals the
        // kernel's index for that name.
        EXPECT_GT(a.index, previous);
        previous = a.index;
    }
}

class SimRoutes : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        iphlp::SetAdapters(
            {Adapter("eth0", 2, plat::kIfTypeEthernet), Adapter("eth1", 3, plat::kIfTypeEthernet)});
        // All base routes go through eth0, index 2; eth1 exists so that tests can add routes
        // through index 3.
        iphlp::SetBaseRoutes({Row("0.0.0.0", "0.0.0.0", "192.168.1.1", 2),
                              Row("192.168.1.0", "255.255.255.0", "0.0.0.0", 2),
                              Row("10.8.0.0", "255.255.0.0", "192.168.1.1", 2)});
    }
};

TEST_F(SimRoutes, TableSizeProtocol) {
    DWORD bytes = 0;
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false));
    // The size is a 4-byte entry count plus 56 bytes per row: 4 + 3 * 56 = 172 for the three base
    // routes.
    EXPECT_EQ(4u + 3u * 56u, bytes);
    plat::MibIpForwardTable table;
    DWORD small = bytes - 1;
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              plat::IpHelper().GetIpForwardTable(&table, &small, false));
    ASSERT_EQ(0u, plat::IpHelper().GetIpForwardTable(&table, &bytes, true));
    ASSERT_EQ(3u, table.dwNumEntries);
    EXPECT_EQ(Ip("0.0.0.0"), table.table[0].dwForwardDest);
    EXPECT_EQ(Ip("10.8.0.0"), table.table[1].dwForwardDest);  // sorted by destination

    // The injected fault is returned once, even for a null table, and the next read is normal
    // again.
    iphlp::FailNextTableRead(5);
    EXPECT_EQ(5u, plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false));
    EXPECT_EQ(plat::kErrorInsufficientBuffer,
              plat::IpHelper().GetIpForwardTable(nullptr, &bytes, false));
}

TEST_F(SimRoutes, CreateThenExistsThenExactDelete) {
    MibIpForwardRow added = Row("192.168.1.0", "255.255.255.0", "0.0.0.0", 2);
    added.dwForwardDest = Ip("203.0.113.0");
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(added));
    // A second create of the same route is refused, not doubled.
    EXPECT_EQ(plat::kErrorObjectAlreadyExists, plat::IpHelper().CreateIpForwardEntry(added));
    EXPECT_TRUE(InTable(added));

    // The same range through another adapter is another route.
    MibIpForwardRow other = added;
    // Only the interface index differs, which is enough to make a separate route.
    other.dwForwardIfIndex = 3;
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(other));

    MibIpForwardRow wrongMask = added;
    wrongMask.dwForwardMask = Ip("255.255.0.0");
    // Delete needs an exact match; a different mask finds nothing.
    EXPECT_EQ(plat::kErrorNotFound, plat::IpHelper().DeleteIpForwardEntry(wrongMask));
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(added));
    EXPECT_EQ(plat::kErrorNotFound, plat::IpHelper().DeleteIpForwardEntry(added));
    EXPECT_FALSE(InTable(added));
    EXPECT_TRUE(InTable(other));
    // After the deletes, only the route through index 3 remains in the overlay.
    ASSERT_EQ(1u, iphlp::AddedRoutes().size());
}

TEST_F(SimRoutes, DeletedBaseRowIsHiddenAndComesBackWhenCreated) {
    const MibIpForwardRow base = Row("10.8.0.0", "255.255.0.0", "192.168.1.1", 2);
    // Deleting a base route records it as hidden rather than removing it from the base table.
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(base));
    EXPECT_FALSE(InTable(base));
    EXPECT_EQ(1u, iphlp::HiddenRoutes().size());
    EXPECT_EQ(plat::kErrorNotFound, plat::IpHelper().DeleteIpForwardEntry(base));
    // Creating the hidden route again unhides it, so neither overlay list holds it afterwards.
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(base));
    EXPECT_TRUE(InTable(base));
    EXPECT_TRUE(iphlp::HiddenRoutes().empty());
    EXPECT_TRUE(iphlp::AddedRoutes().empty());
}

TEST_F(SimRoutes, CreateRefusals) {
    struct Case {
        const char* name;
        MibIpForwardRow row;
        std::function<void()> setup;
        DWORD expected;
    };
    const MibIpForwardRow good = Row("198.51.100.0", "255.255.255.0", "192.168.1.1", 2);
    MibIpForwardRow hostBits = good;
    hostBits.dwForwardDest = Ip("198.51.100.7");
    MibIpForwardRow unknownIf = good;
    unknownIf.dwForwardIfIndex = 777;
    const Case cases[] = {
        {"host bits outside the mask", hostBits, [] {}, plat::kErrorInvalidParameter},
        {"unknown interface", unknownIf, [] {}, plat::kErrorInvalidParameter},
        {"writes denied", good, [] { iphlp::DenyRouteWrites(true); }, plat::kErrorAccessDenied},
        {"not elevated", good, [this] { SetElevated(false); }, plat::kErrorAccessDenied},
        {"injected", good, [] { iphlp::FailNextCreate(1460); }, 1460},
    };
    for (const Case& c : cases) {
        c.setup();
        EXPECT_EQ(c.expected, plat::IpHelper().CreateIpForwardEntry(c.row)) << c.name;
        EXPECT_FALSE(InTable(c.row)) << c.name;
        // The switches are reset after every case so that no case's setup leaks into the next; the
        // lambda that captures this needs it to reach the fixture's SetElevated.
        iphlp::DenyRouteWrites(false);
        SetElevated(true);
    }
    // This create succeeds because the injected create fault was used up by its case.
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(good));  // the fault was used once
    SetElevated(false);
    EXPECT_EQ(plat::kErrorAccessDenied, plat::IpHelper().DeleteIpForwardEntry(good));
    SetElevated(true);
    // Delete also needs elevation and takes one injected fault, after which the same delete goes
    // through.
    iphlp::FailNextDelete(1460);
    EXPECT_EQ(1460u, plat::IpHelper().DeleteIpForwardEntry(good));
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(good));
}

TEST_F(SimRoutes, TunnelInterfaceTakesRoutesWhileConnected) {
    plat::sim::ras::SetDialDelay(0);
    const std::wstring pbk = WritePhonebook("Skin.dat", "BRIMLAPP2P", 1, "203.0.113.9",
                                            "C56937531781473EB2D120A09C7C2059");
    plat::RasDialParams params;
    params.entryName = L"BRIMLAPP2P";
    plat::HRASCONN h = 0;
    ASSERT_EQ(0u, plat::Ras().Dial(pbk, params, &h));
    // The dialed connection gets its own interface index, which counts as a known interface for
    // routes only until the connection is hung up.
    const DWORD tunnelIf = plat::sim::ras::List().at(0).ifIndex;
    const MibIpForwardRow viaTunnel = Row("0.0.0.0", "0.0.0.0", "0.0.0.0", tunnelIf);
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(viaTunnel));
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(viaTunnel));
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    // After HangUp the tunnel index is unknown, so the route is refused just as for index 777.
    EXPECT_EQ(plat::kErrorInvalidParameter, plat::IpHelper().CreateIpForwardEntry(viaTunnel));
}

TEST_F(SimRoutes, RebootForgetsTheOverlay) {
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(
                      Row("198.51.100.0", "255.255.255.0", "192.168.1.1", 2)));
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(
                      Row("10.8.0.0", "255.255.0.0", "192.168.1.1", 2)));
    // Reboot drops both overlay lists, which brings the deleted base route back.
    plat::sim::Reboot();
    EXPECT_TRUE(iphlp::AddedRoutes().empty());
    EXPECT_TRUE(iphlp::HiddenRoutes().empty());
    EXPECT_TRUE(InTable(Row("10.8.0.0", "255.255.0.0", "192.168.1.1", 2)));
}

using SimRealRoutes = simtest::SimTest;

TEST_F(SimRealRoutes, WritesNeverChangeTheRealTable) {
    plat::MibIpForwardTable table;
    ASSERT_EQ(0u, ReadTable(&table));
    if (table.table.empty())
        GTEST_SKIP() << "no IPv4 route on this machine";
    const std::string before = ProcRoute();

    // A real row is copied with only its destination and mask changed, so its interface and next
    // hop are ones the real table already holds.
    MibIpForwardRow added = table.table[0];
    added.dwForwardDest = Ip("198.51.100.0");
    added.dwForwardMask = Ip("255.255.255.0");
    EXPECT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(added));
    EXPECT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(table.table[0]));
    EXPECT_TRUE(InTable(added));
    EXPECT_FALSE(InTable(table.table[0]));

    // Both the create and the delete stayed inside the simulation.
    EXPECT_EQ(before, ProcRoute());
}

// The name-to-index lookup given to the parser; 0 marks an unknown name, whose rows are dropped,
// as with tun9.
DWORD IndexByName(const std::string& name) {
    if (name == "eth0")
        return 2;
    if (name == "wlan0")
        return 3;
    return 0;
}

TEST(SimRouteParse, ProcNetRouteRows) {
    const std::string text =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t0000000A\t00000000\t0000\t0\t0\t0\t000000FF\t0\t0\t0\n"  // not up
        "tun9\t0000080A\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"   // unknown interface
        "eth0\tnothex\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // Of the five data rows, only the two eth0 rows with good hex and the up flag survive. The
    // header, the row that is not up, the unknown interface and the unparseable destination are
    // all skipped.
    const auto rows = plat::posix::ParseRouteTable(text, &IndexByName);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(Ip("0.0.0.0"), rows[0].dwForwardDest);
    // Hex fields are read as the address in network byte order, so they compare equal to inet_addr
    // values.
    EXPECT_EQ(Ip("192.168.1.1"), rows[0].dwForwardNextHop);
    // A non-zero gateway makes the default row indirect, and its metric column of 100 carries over
    // to dwForwardMetric1.
    EXPECT_EQ(plat::kRouteTypeIndirect, rows[0].dwForwardType);
    EXPECT_EQ(100u, rows[0].dwForwardMetric1);
    EXPECT_EQ(2u, rows[0].dwForwardIfIndex);
    EXPECT_EQ(Ip("192.168.1.0"), rows[1].dwForwardDest);
    EXPECT_EQ(Ip("255.255.255.0"), rows[1].dwForwardMask);
    EXPECT_EQ(plat::kRouteTypeDirect, rows[1].dwForwardType);
    // The row with no gateway is direct and is given the local protocol.
    EXPECT_EQ(plat::kRouteProtoLocal, rows[1].dwForwardProto);
}

}  // namespace
