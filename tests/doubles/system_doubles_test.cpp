// The program's own platform calls (the Win32 backend) against the rasapi32 and iphlpapi
// doubles: dial, list, hang up, routes and adapters land in the simulation's state folder, and
// the faults injected there reach the caller as the system's error numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/ras.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "support/sim_doubles.h"
#include "support/temp_dir.h"

namespace {

using plat::DWORD;

// One state folder for the process, handed to the doubles as well (they take no setting from
// the environment, and this program's folder holds no settings file for them).
class DoublesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string dir = m_dir.file("state");
        // Every backslash in the folder's path becomes a forward slash before the path goes into
        // the configuration. For example, C:\t\state becomes C:/t/state.
        for (char& c : dir) {
            if (c == '\\')
                c = '/';
        }
        plat::PlatformConfig config = plat::Config();
        config.simDir = dir;
        // Delays set in the simulation are given before this scale is applied, as the delayed-dial
        // test below relies on.
        config.timeScale = 0.01;
        plat::SetConfig(config);
        // Runs after SetConfig, so the doubles receive the folder and scale just set rather than
        // the earlier configuration.
        testsupport::ShareConfigWithDoubles();
    }

    // Gives paths in the same temporary folder as the state folder. The tests' phonebooks are
    // written there.
    std::string File(const std::string& name) const { return m_dir.file(name); }

private:
    // Lives as long as the environment. main hands that to gtest, which owns it for the whole run.
    testsupport::TempDir m_dir;
};

// Set in main before RUN_ALL_TESTS, so it is non-null in every fixture.
DoublesEnvironment* g_environment = nullptr;

class SystemDoubles : public ::testing::Test {
protected:
    // Resetting before and after each test keeps one test's dials, routes, adapters and injected
    // faults out of the next.
    void SetUp() override { plat::sim::Reset(); }
    void TearDown() override { plat::sim::Reset(); }

    // Writes a one-entry phonebook named after the entry, with the given VpnStrategy and
    // PhoneNumber, and returns its path as a wide string. The simulation takes the phone number as
    // the connection's server, as the first test checks.
    static std::wstring Phonebook(const std::string& entry, int strategy,
                                  const std::string& phone) {
        const std::string path = g_environment->File("phonebook-" + entry + ".pbk");
        std::ofstream out(path, std::ios::binary);
        out << "[" << entry << "]\r\nEncoding=1\r\nType=2\r\nGuid=F422DDC4078948FF8F9222105F12E688"
            << "\r\nVpnStrategy=" << strategy << "\r\nMEDIA=rastapi\r\nPort=VPN2-0\r\n\r\n"
            << "DEVICE=vpn\r\nPhoneNumber=" << phone << "\r\n";
        return plat::Utf8ToWide(path);
    }

    static plat::RasDialParams Params(const std::wstring& entry) {
        plat::RasDialParams p;
        p.entryName = entry;
        p.userName = L"user1";
        p.password = L"pass-word-1";
        return p;
    }

    // Enumerates in two steps. The size query returns 0 when nothing is connected and the
    // buffer-too-small error otherwise, with the count set. The second call gets room for one
    // record more than counted, so count 2 gives 3 * kRasConnSize. The first element carries the
    // record size to list at, and the vector is trimmed to the listed count.
    static std::vector<plat::RasConnRecord> Listed() {
        DWORD bytes = 0;
        DWORD count = 0;
        const DWORD query = plat::Ras().EnumConnections(nullptr, &bytes, &count);
        EXPECT_TRUE(query == 0 || query == plat::kRasBufferTooSmall) << query;
        std::vector<plat::RasConnRecord> records(1);
        records[0].size = plat::kRasConnSize;
        bytes = (count + 1) * plat::kRasConnSize;
        EXPECT_EQ(0u, plat::Ras().EnumConnections(&records, &bytes, &count));
        records.resize(count);
        return records;
    }

    // Has compares only the destination, mask, next hop and interface index, so the type, protocol
    // and metric set here do not matter to it.
    static plat::MibIpForwardRow Row(const char* dest, const char* mask, const char* hop,
                                     DWORD ifIndex) {
        plat::MibIpForwardRow row;
        row.dwForwardDest = Address(dest);
        row.dwForwardMask = Address(mask);
        row.dwForwardNextHop = Address(hop);
        row.dwForwardIfIndex = ifIndex;
        row.dwForwardType = plat::kRouteTypeIndirect;
        row.dwForwardProto = plat::kRouteProtoNetmgmt;
        row.dwForwardMetric1 = 5;
        return row;
    }

    static DWORD Address(const char* text) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d);
        return a | (b << 8) | (c << 16) | (d << 24);
    }

    static std::vector<plat::MibIpForwardRow> Routes() {
        plat::MibIpForwardTable table;
        DWORD bytes = 0;
        // A zero-byte query must fail and set bytes to the need. The read then uses exactly that
        // size, sorted.
        EXPECT_EQ(plat::kErrorInsufficientBuffer,
                  plat::IpHelper().GetIpForwardTable(nullptr, &bytes, true));
        EXPECT_EQ(0u, plat::IpHelper().GetIpForwardTable(&table, &bytes, true));
        return table.table;
    }

    static bool Has(const std::vector<plat::MibIpForwardRow>& rows,
                    const plat::MibIpForwardRow& row) {
        for (const plat::MibIpForwardRow& r : rows) {
            if (r.dwForwardDest == row.dwForwardDest && r.dwForwardMask == row.dwForwardMask &&
                r.dwForwardNextHop == row.dwForwardNextHop &&
                r.dwForwardIfIndex == row.dwForwardIfIndex) {
                return true;
            }
        }
        return false;
    }
};

// One dial followed through every view: the platform's listing, the simulation's record, the
// status, the statistics and the tunnel adapter. After hang-up, the same handle is refused as
// invalid.
TEST_F(SystemDoubles, ADialIsListedSeenByTheSimulationAndHungUp) {
    const std::wstring pbk = Phonebook("BRIMLAIKE", 7, "203.0.113.5");
    plat::HRASCONN h = 0;
    ASSERT_EQ(0u, plat::Ras().Dial(pbk, Params(L"BRIMLAIKE"), &h));
    ASSERT_NE(0u, h);

    const std::vector<plat::RasConnRecord> listed = Listed();
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ(h, listed[0].handle);
    EXPECT_EQ(L"BRIMLAIKE", listed[0].entryName);
    EXPECT_EQ(pbk, listed[0].phonebook);

    const std::vector<plat::sim::ras::Connection> sim = plat::sim::ras::List();
    ASSERT_EQ(1u, sim.size());
    EXPECT_EQ("connected", sim[0].state);
    EXPECT_EQ(L"203.0.113.5", sim[0].server);
    EXPECT_EQ(L"user1", sim[0].userName);

    plat::RasConnStatus status;
    ASSERT_EQ(0u, plat::Ras().GetConnectStatus(h, &status));
    EXPECT_EQ(plat::kRascsConnected, status.state);

    // Statistics are set by entry name. The platform call reads them by handle.
    plat::sim::ras::SetStatistics(L"BRIMLAIKE", 1234, 5678);
    plat::RasStats stats;
    ASSERT_EQ(0u, plat::Ras().GetConnectionStatistics(h, &stats));
    EXPECT_EQ(1234u, stats.bytesXmited);
    EXPECT_EQ(5678u, stats.bytesRcved);

    // The tunnel's adapter appears with the phonebook's GUID while it is up.
    std::vector<plat::IpAdapterInfo> adapters;
    // Room for 64 records, many more than the simulation's adapters in this test.
    DWORD bytes = 64 * plat::kIpAdapterInfoSize;
    ASSERT_EQ(0u, plat::IpHelper().GetAdaptersInfo(&adapters, &bytes));
    bool tunnel = false;
    for (const plat::IpAdapterInfo& a : adapters)
        tunnel = tunnel || a.adapterName == "{C4DD22F4-8907-FF48-8F92-22105F12E688}";
    EXPECT_TRUE(tunnel);

    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(plat::sim::ras::List().empty());
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::Ras().GetConnectStatus(h, &status));
}

// Records are listed in dial order, and the connection added from outside comes after the
// program's own.
TEST_F(SystemDoubles, SeveralConnectionsAreListedRecordByRecord) {
    const std::vector<std::string> entries = {"BRIMLAIKE", "BRIMLAPPTP", "BRIMLASSTP"};
    for (const std::string& entry : entries) {
        plat::HRASCONN h = 0;
        const std::wstring name = plat::Utf8ToWide(entry);
        ASSERT_EQ(0u, plat::Ras().Dial(Phonebook(entry, 7, "198.51.100.7"), Params(name), &h));
    }
    const plat::HRASCONN foreign = plat::sim::ras::AddForeign(L"Office");
    const std::vector<plat::RasConnRecord> listed = Listed();
    ASSERT_EQ(4u, listed.size());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(plat::Utf8ToWide(entries[i]), listed[i].entryName) << i;
    EXPECT_EQ(L"Office", listed[3].entryName);
    EXPECT_EQ(foreign, listed[3].handle);
}

TEST_F(SystemDoubles, InjectedFaultsReachTheCaller) {
    struct Case {
        const char* name;
        void (*inject)();
        DWORD dialResult;
    };
    // In the unknown-account case, adding only another account leaves user1 unknown, so its dial
    // is refused.
    const Case cases[] = {
        {"refused password", [] { plat::sim::ras::FailNextDial(plat::kRasAuthenticationFailure); },
         plat::kRasAuthenticationFailure},
        {"unknown account", [] { plat::sim::ras::AddAccount(L"someone-else", L"secret"); },
         plat::kRasAuthenticationFailure},
        {"server unreachable", [] { plat::sim::ras::FailNextDial(plat::kRasVpnFailed); },
         plat::kRasVpnFailed},
        {"record size refused",
         [] { plat::sim::ras::SetRejectedDialSizes({plat::kRasDialParamsSize}); },
         plat::kRasInvalidSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Injected faults persist until reset, and the fixture resets only once per test, so each
        // case resets itself.
        plat::sim::Reset();
        c.inject();
        plat::HRASCONN h = 0;
        EXPECT_EQ(c.dialResult, plat::Ras().Dial(Phonebook("BRIMLAIKE", 7, "203.0.113.5"),
                                                 Params(L"BRIMLAIKE"), &h));
        EXPECT_TRUE(Listed().empty());
        // A failed dial may still return a handle. Its status must then be disconnected with the
        // dial's own error, and the handle must be hung up to release it.
        if (h != 0) {
            plat::RasConnStatus status;
            ASSERT_EQ(0u, plat::Ras().GetConnectStatus(h, &status));
            EXPECT_EQ(plat::kRascsDisconnected, status.state);
            EXPECT_EQ(c.dialResult, status.error);
            EXPECT_EQ(0u, plat::Ras().HangUp(h));
        }
    }
}

TEST_F(SystemDoubles, ADroppedTunnelReportsItsError) {
    plat::HRASCONN h = 0;
    ASSERT_EQ(0u,
              plat::Ras().Dial(Phonebook("BRIMLAIKE", 7, "203.0.113.5"), Params(L"BRIMLAIKE"), &h));
    // Drop returns the number of connections dropped. The handle stays valid for status queries
    // until the program hangs it up.
    EXPECT_EQ(1, plat::sim::ras::Drop(L"BRIMLAIKE"));
    EXPECT_TRUE(Listed().empty());
    plat::RasConnStatus status;
    ASSERT_EQ(0u, plat::Ras().GetConnectStatus(h, &status));
    EXPECT_EQ(plat::kRascsDisconnected, status.state);
    EXPECT_EQ(plat::kRasRemoteDisconnection, status.error);
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
}

TEST_F(SystemDoubles, AHangUpCutsADelayedDial) {
    plat::sim::ras::SetDialDelay(60 * 60 * 1000);  // an hour before the time scale
    const std::wstring pbk = Phonebook("BRIMLAIKE", 7, "203.0.113.5");
    // Atomic because the dial thread writes it while the main thread runs. The all-ones start
    // value is not an expected result, so a result never written would fail the final check.
    std::atomic<DWORD> result{0xFFFFFFFF};
    // The dial blocks in its own thread for the delay. Its handle is hung up there only if one was
    // returned.
    std::thread dial([&] {
        plat::HRASCONN h = 0;
        result = plat::Ras().Dial(pbk, Params(L"BRIMLAIKE"), &h);
        if (h != 0)
            plat::Ras().HangUp(h);
    });
    // The dial is listed from its start; another caller hangs it up by that handle.
    std::vector<plat::RasConnRecord> listed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms for up to 30 s until the pending dial is listed. An empty listing after
    // that fails the ASSERT below.
    while (listed.empty() && std::chrono::steady_clock::now() < until) {
        listed = Listed();
        if (listed.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(1u, listed.size());
    plat::RasConnStatus status;
    ASSERT_EQ(0u, plat::Ras().GetConnectStatus(listed[0].handle, &status));
    EXPECT_EQ(plat::kRascsOpenPort, status.state);
    // The hang-up from this thread ends the pending dial, which then returns kRasPortDisconnected.
    EXPECT_EQ(0u, plat::Ras().HangUp(listed[0].handle));
    dial.join();
    EXPECT_EQ(plat::kRasPortDisconnected, result.load());
}

TEST_F(SystemDoubles, TheCredentialsOfAnL2tpEntryDecideItsDial) {
    const std::wstring pbk = Phonebook("BRIMLAIPS", 3, "203.0.113.6");
    plat::sim::ras::SetServerPsk(L"203.0.113.6", L"right_key_1");
    plat::RasCredentials psk;
    psk.mask = plat::kRascmPreSharedKey;
    psk.password = L"wrong_key_2";
    ASSERT_EQ(0u, plat::Ras().SetCredentials(pbk, L"BRIMLAIPS", psk, false));
    plat::HRASCONN h = 0;
    // A wrong pre-shared key fails the dial with the L2TP security error. The handle that dial
    // returned is still hung up with success.
    EXPECT_EQ(plat::kRasL2tpSecurityError, plat::Ras().Dial(pbk, Params(L"BRIMLAIPS"), &h));
    EXPECT_EQ(0u, plat::Ras().HangUp(h));

    psk.password = L"right_key_1";
    ASSERT_EQ(0u, plat::Ras().SetCredentials(pbk, L"BRIMLAIPS", psk, false));
    EXPECT_EQ(0u, plat::Ras().Dial(pbk, Params(L"BRIMLAIPS"), &h));
    EXPECT_EQ(0u, plat::Ras().HangUp(h));

    // An injected fault makes the next SetCredentials fail with that error.
    plat::sim::ras::FailSetCredentials(plat::kErrorAccessDenied);
    EXPECT_EQ(plat::kErrorAccessDenied, plat::Ras().SetCredentials(pbk, L"BRIMLAIPS", psk, false));
}

TEST_F(SystemDoubles, ErrorTextsComeFromTheSimulation) {
    std::wstring text;
    ASSERT_EQ(0u, plat::Ras().GetErrorString(plat::kRasAuthenticationFailure, &text, 512));
    EXPECT_FALSE(text.empty());
}

TEST_F(SystemDoubles, RoutesAreWrittenToTheSimulationOnly) {
    const std::vector<plat::MibIpForwardRow> before = Routes();
    // The simulation starts with routes of its own, so an empty table here means it was not read.
    ASSERT_FALSE(before.empty());
    const plat::MibIpForwardRow row = Row("198.18.0.0", "255.254.0.0", "192.168.56.1", 11);
    EXPECT_FALSE(Has(before, row));

    ASSERT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(row));
    EXPECT_TRUE(Has(Routes(), row));
    EXPECT_TRUE(Has(plat::sim::iphlp::AddedRoutes(), row));
    // Adding the same row twice is refused. Deleting after removal reports not found, so routes
    // are kept without duplicates.
    EXPECT_EQ(plat::kErrorObjectAlreadyExists, plat::IpHelper().CreateIpForwardEntry(row));

    ASSERT_EQ(0u, plat::IpHelper().DeleteIpForwardEntry(row));
    EXPECT_FALSE(Has(Routes(), row));
    EXPECT_TRUE(plat::sim::iphlp::AddedRoutes().empty());
    EXPECT_EQ(plat::kErrorNotFound, plat::IpHelper().DeleteIpForwardEntry(row));
}

TEST_F(SystemDoubles, RouteFaultsReachTheCaller) {
    const plat::MibIpForwardRow row = Row("198.18.0.0", "255.254.0.0", "192.168.56.1", 11);
    struct Case {
        const char* name;
        void (*inject)();
        DWORD create;
    };
    const Case cases[] = {
        {"writes denied", [] { plat::sim::iphlp::DenyRouteWrites(true); },
         plat::kErrorAccessDenied},
        {"one create fails", [] { plat::sim::iphlp::FailNextCreate(plat::kErrorInvalidParameter); },
         plat::kErrorInvalidParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset simulation. The checks after the loop then reset again
        // before the successful create.
        plat::sim::Reset();
        c.inject();
        EXPECT_EQ(c.create, plat::IpHelper().CreateIpForwardEntry(row));
        EXPECT_FALSE(Has(Routes(), row));
    }
    plat::sim::Reset();
    ASSERT_EQ(0u, plat::IpHelper().CreateIpForwardEntry(row));
    plat::sim::iphlp::FailNextDelete(plat::kErrorAccessDenied);
    EXPECT_EQ(plat::kErrorAccessDenied, plat::IpHelper().DeleteIpForwardEntry(row));
    // A failed delete leaves the route in the table.
    EXPECT_TRUE(Has(Routes(), row));
    plat::sim::iphlp::FailNextTableRead(plat::kErrorAccessDenied);
    plat::MibIpForwardTable table;
    // 65536 bytes is ample room, so the failure can come only from the injected fault.
    DWORD bytes = 1 << 16;
    EXPECT_EQ(plat::kErrorAccessDenied, plat::IpHelper().GetIpForwardTable(&table, &bytes, true));
}

TEST_F(SystemDoubles, AdaptersAreTheOnesTheSimulationSets) {
    plat::IpAdapterInfo wifi;
    wifi.adapterName = "{0D7E33A1-1111-2222-3333-444455556666}";
    wifi.description = "Wireless";
    wifi.addressLength = 6;
    wifi.index = 7;
    wifi.type = plat::kIfTypeIeee80211;
    wifi.ipAddress = "10.1.2.3";
    wifi.ipMask = "255.255.0.0";
    plat::sim::iphlp::SetAdapters({wifi});

    DWORD bytes = 0;
    // The query with zero bytes fails with the overflow error and sets bytes to the need. The read
    // that follows reuses that size.
    EXPECT_EQ(plat::kErrorBufferOverflow, plat::IpHelper().GetAdaptersInfo(nullptr, &bytes));
    std::vector<plat::IpAdapterInfo> adapters;
    ASSERT_EQ(0u, plat::IpHelper().GetAdaptersInfo(&adapters, &bytes));
    ASSERT_EQ(1u, adapters.size());
    EXPECT_EQ(wifi.adapterName, adapters[0].adapterName);
    EXPECT_EQ(7u, adapters[0].index);
    EXPECT_EQ(plat::kIfTypeIeee80211, adapters[0].type);
    EXPECT_EQ("10.1.2.3", adapters[0].ipAddress);
    EXPECT_EQ("255.255.0.0", adapters[0].ipMask);

    plat::sim::iphlp::SetAdapters({});
    bytes = 1 << 16;
    // An empty adapter list is an error, ERROR_NO_DATA, not a zero-length success. The injected
    // fault then replaces it.
    EXPECT_EQ(plat::kErrorNoData, plat::IpHelper().GetAdaptersInfo(&adapters, &bytes));
    plat::sim::iphlp::FailAdaptersInfo(plat::kErrorAccessDenied);
    EXPECT_EQ(plat::kErrorAccessDenied, plat::IpHelper().GetAdaptersInfo(&adapters, &bytes));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The environment is added before RUN_ALL_TESTS, so its SetUp configures the state folder
    // before any test runs.
    g_environment = new DoublesEnvironment;
    ::testing::AddGlobalTestEnvironment(g_environment);
    return RUN_ALL_TESTS();
}
