/*
 * Tests the simulated RAS dialer against what the tunnel code relies on: dialling, status,
 * hang-up, the enumeration buffer rules, record-size checks, stored credentials, injected failures
 * and reboot. Every test runs on the SimRas fixture, which writes a phonebook with one IKE entry
 * and sets the dial delay to zero, so a dial finishes inside the call unless a test raises the
 * delay. Free helpers wrap the RAS and IP-helper calls: FindEntry walks the probe, size query and
 * full enumeration, and AdapterNames makes an overflow-then-fill adapter query. Controls in
 * plat::sim::ras arm faults, add foreign connections, make hang-ups linger or stick, and set
 * statistics, while List reads the simulator's own connection records so a test can check state
 * directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/errors.h"
#include "platform/iphlp.h"
#include "platform/ras.h"
#include "platform/sim.h"
#include "platform/src/sim/state_store.h"
#include "platform/text.h"
#include "tests/platform/sim_fixture.h"

namespace {

using plat::DWORD;
using plat::HRASCONN;
namespace simras = plat::sim::ras;

// Adapter name expected while the fixture's BRIMLAIKE entry is connected; its presence in the
// adapter list is checked as a sign that the tunnel is up, and its absence after hang-up, drop or
// failure.
constexpr char kIkeGuid[] = "{C4DD22F4-8907-FF48-8F92-22105F12E688}";

// The size defaults to the current record size; tests pass an older or an unknown size to exercise
// the size check. This password is the one AddAccount registers in
// SecretsNeverReachTheStateFolder, and not the one in the UnknownAccount case, which is why that
// dial fails with 691.
plat::RasDialParams Params(const std::wstring& entry, DWORD size = plat::kRasDialParamsSize) {
    plat::RasDialParams p;
    p.size = size;
    p.entryName = entry;
    p.userName = L"user1";
    p.password = L"pass-word-1";
    return p;
}

// Only the pre-shared-key mask is set, so SetCredentials stores psk as the entry's key; the user
// name matches the one Params sends.
plat::RasCredentials Psk(const std::wstring& psk) {
    plat::RasCredentials c;
    c.mask = plat::kRascmPreSharedKey;
    c.userName = L"user1";
    c.password = psk;
    return c;
}

// The lookup the tunnel code makes: a one-record probe with the record-size
// cascade, then the size query and the full enumeration. Returns whether a
// connection's entry name contains the text.
bool FindEntry(const std::wstring& text) {
    std::vector<plat::RasConnRecord> probe(1);
    DWORD bytes = 0;
    DWORD count = 0;
    // Tries record sizes from newest to oldest and stops at the first result other than
    // kRasInvalidSize, so buffer-too-small with several connections also ends the loop. If all
    // five are refused, the probe keeps size 820.
    for (const DWORD size : {1388u, 1372u, 1360u, 1344u, 820u}) {
        probe.assign(1, plat::RasConnRecord());
        probe[0].size = size;
        bytes = size;
        if (plat::Ras().EnumConnections(&probe, &bytes, &count) != plat::kRasInvalidSize)
            break;
    }
    // Size query with a byte count of 0 and no buffer: with two connections it returns
    // kRasBufferTooSmall and bytes = 2 * 1388 = 2776; with none it returns 0 and count 0.
    bytes = 0;
    const DWORD result = plat::Ras().EnumConnections(nullptr, &bytes, &count);
    // Only kRasBufferTooSmall leads to the full enumeration; any other result falls through to the
    // probe check at the end.
    if (result == plat::kRasBufferTooSmall) {
        // One record per kRasConnSize bytes reported; only the first element carries the record
        // size, as EnumerationBufferProtocol also does.
        std::vector<plat::RasConnRecord> all(bytes / plat::kRasConnSize);
        all[0].size = plat::kRasConnSize;
        if (plat::Ras().EnumConnections(&all, &bytes, &count) != 0)
            return false;
        // Substring match that respects case, over the first count records only.
        for (DWORD i = 0; i < count; ++i) {
            if (all[i].entryName.find(text) != std::wstring::npos)
                return true;
        }
        return false;
    }
    // Fallback: a hit only if exactly one connection was reported and the probed record's name
    // contains the text; with no connections count is 0, so this is false.
    return count == 1 && !probe.empty() && probe[0].entryName.find(text) != std::wstring::npos;
}

// A size query with no buffer must report kErrorBufferOverflow; any other result, success
// included, gives an empty list, and so does a failing fill call.
std::vector<std::string> AdapterNames() {
    std::vector<plat::IpAdapterInfo> adapters;
    DWORD bytes = 0;
    if (plat::IpHelper().GetAdaptersInfo(nullptr, &bytes) != plat::kErrorBufferOverflow)
        return {};
    if (plat::IpHelper().GetAdaptersInfo(&adapters, &bytes) != 0)
        return {};
    std::vector<std::string> names;
    for (const auto& a : adapters)
        names.push_back(a.adapterName);
    return names;
}

bool HasAdapter(const std::string& name) {
    const auto names = AdapterNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The status is copied out whenever out is given, even when the call failed, so callers must check
// the result first.
DWORD Status(HRASCONN h, plat::RasConnStatus* out = nullptr) {
    plat::RasConnStatus st;
    const DWORD result = plat::Ras().GetConnectStatus(h, &st);
    if (out)
        *out = st;
    return result;
}

class SimRas : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        simras::SetDialDelay(0);
        m_ike = WritePhonebook("Skin.dat", "BRIMLAIKE", 7, "203.0.113.5");
    }

    // A nonzero result is recorded as a test failure, yet the handle is still returned, possibly
    // 0, so callers that need it assert it themselves.
    HRASCONN DialIke() {
        HRASCONN h = 0;
        EXPECT_EQ(0u, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &h));
        return h;
    }

    std::wstring m_ike;
};

TEST_F(SimRas, DialBringsUpTheTunnelAndItsAdapterUntilHangUp) {
    const HRASCONN h = DialIke();
    ASSERT_NE(0u, h);
    plat::RasConnStatus st;
    EXPECT_EQ(0u, Status(h, &st));
    EXPECT_EQ(plat::kRascsConnected, st.state);
    EXPECT_TRUE(FindEntry(L"BRIMLAIKE"));
    EXPECT_TRUE(HasAdapter(kIkeGuid));

    // List reads the simulator's records, so the server address taken from the phonebook can be
    // checked without going through RAS.
    const auto list = simras::List();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(L"203.0.113.5", list[0].server);
    // The lambda returns the tunnel adapter's type, or 0 if none; bytes starts at 100000 so the
    // fill call is made without a size query first.
    EXPECT_EQ(plat::kIfTypePpp, [&] {
        std::vector<plat::IpAdapterInfo> adapters;
        DWORD bytes = 100000;
        plat::IpHelper().GetAdaptersInfo(&adapters, &bytes);
        for (const auto& a : adapters) {
            if (a.adapterName == kIkeGuid)
                return a.type;
        }
        return 0u;
    }());

    // After a hang-up the handle is gone for both status and a second hang-up, and the entry and
    // its adapter disappear together.
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_EQ(plat::kErrorInvalidHandle, Status(h));
    EXPECT_FALSE(FindEntry(L"BRIMLAIKE"));
    EXPECT_FALSE(HasAdapter(kIkeGuid));
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::Ras().HangUp(h));
}

// As on the system, a connection being dialled is listed from the start (in its first
// state, without an adapter), and a hang-up of the listed handle cuts the dial at once.
TEST_F(SimRas, DialInProgressIsListedAndAHangUpCutsIt) {
    simras::SetDialDelay(100000000);  // far longer than the test may wait
    DWORD result = 0;
    HRASCONN dialled = 0;
    // Dial blocks for the whole delay, so it runs on its own thread while this thread watches List
    // for the record it writes at the start.
    std::thread dial([&] { result = plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &dialled); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<simras::Connection> list;
    // Polls every 5 ms until the dial's record appears, for at most 30 seconds; the size assert
    // below catches a timeout.
    while ((list = simras::List()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("dialling", list[0].state);
    EXPECT_TRUE(FindEntry(L"BRIMLAIKE"));
    EXPECT_FALSE(HasAdapter(kIkeGuid));
    plat::RasConnStatus st;
    // The handle of a dial still in progress already answers status, in the open-port state.
    EXPECT_EQ(0u, Status(list[0].handle, &st));
    EXPECT_EQ(plat::kRascsOpenPort, st.state);
    EXPECT_EQ(0, simras::Drop(L"BRIMLAIKE"));  // a dial is no tunnel to drop

    const auto cutAt = std::chrono::steady_clock::now();
    // The 20-second bound after the join, far below the delay set, shows the hang-up ended the
    // blocked Dial instead of letting it run out.
    EXPECT_EQ(0u, plat::Ras().HangUp(list[0].handle));
    dial.join();
    EXPECT_LT(std::chrono::steady_clock::now() - cutAt, std::chrono::seconds(20));
    // The cut dial reports kRasPortDisconnected and still hands back the very handle it listed.
    EXPECT_EQ(plat::kRasPortDisconnected, result);
    EXPECT_EQ(list[0].handle, dialled);
    EXPECT_TRUE(simras::List().empty());
    EXPECT_FALSE(FindEntry(L"BRIMLAIKE"));
    // The failed dial's handle is hung up as after any failure.
    EXPECT_EQ(0u, plat::Ras().HangUp(dialled));
    EXPECT_EQ(plat::kErrorInvalidHandle, plat::Ras().HangUp(dialled));

    // Without a hang-up the dial ends as before.
    simras::SetDialDelay(0);
    // A fresh dial with no delay shows the cut left no record that blocks the entry.
    EXPECT_NE(0u, DialIke());
    ASSERT_EQ(1u, simras::List().size());
    EXPECT_EQ("connected", simras::List()[0].state);
}

// The dial of a process that ended never finishes: it is not listed and leaves at a look.
TEST_F(SimRas, DialOfAnEndedProcessIsGone) {
    // The child exits at once and is reaped, so its pid names a process that has ended.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // Writes a dialling record straight into the state store for the ended child and for this
    // process, each with a handle derived from its pid.
    for (const int pid : {static_cast<int>(child), static_cast<int>(getpid())}) {
        plat::simstate::Transaction tx;
        Json::Value record(Json::objectValue);
        record["handle"] = Json::UInt64(0x7000 + pid % 1000);
        record["entry"] = "BRIMLAIKE";
        record["phonebook"] = plat::WideToUtf8(m_ike);
        record["strategy"] = 7;
        record["state"] = "dialling";
        record["pid"] = pid;
        // Each transaction appends one record to the connections array of ras.json and must
        // commit.
        tx.Edit("ras.json")["connections"].append(record);
        ASSERT_TRUE(tx.Commit());
    }
    ASSERT_EQ(1u, simras::List().size());  // only the living process's dial
    EXPECT_EQ(static_cast<HRASCONN>(0x7000 + getpid() % 1000), simras::List()[0].handle);
    EXPECT_TRUE(FindEntry(L"BRIMLAIKE"));
    // Hanging up the live process's dial record removes it from both enumeration and List.
    EXPECT_EQ(0u, plat::Ras().HangUp(simras::List()[0].handle));
    EXPECT_FALSE(FindEntry(L"BRIMLAIKE"));
    EXPECT_TRUE(simras::List().empty());
}

TEST_F(SimRas, PhonebookPathWithBackslashesIsAccepted) {
    std::wstring windowsStyle = m_ike;
    // Turns every slash in the fixture path into a backslash; the dial must still open the same
    // phonebook.
    std::replace(windowsStyle.begin(), windowsStyle.end(), L'/', L'\\');
    HRASCONN h = 0;
    EXPECT_EQ(0u, plat::Ras().Dial(windowsStyle, Params(L"BRIMLAIKE"), &h));
    EXPECT_NE(0u, h);
}

TEST_F(SimRas, RefusedRecordSizeIsRetriedWithTheOlderSize) {
    // The simulator now refuses the current dial-record size, so the caller must retry with
    // kRasDialParamsSizeOld.
    simras::SetRejectedDialSizes({plat::kRasDialParamsSize});
    HRASCONN h = 0;
    EXPECT_EQ(plat::kRasInvalidSize, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &h));
    // A refused size leaves the handle at 0, unlike the dial failures in SimRasFailures, which
    // hand back a handle.
    EXPECT_EQ(0u, h);
    EXPECT_EQ(0u, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE", plat::kRasDialParamsSizeOld), &h));
    EXPECT_NE(0u, h);
    // A size RAS never knew is refused too.
    EXPECT_EQ(plat::kRasInvalidSize, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE", 1000), &h));
}

// One parameterised failure: name becomes the test's suffix, setup may rewrite the phonebook path
// and entry or arm simulator state, and expected is both Dial's result and the error in the
// status.
struct DialFailure {
    const char* name;
    std::function<void(simtest::SimTest&, std::wstring* phonebook, std::wstring* entry)> setup;
    DWORD expected;
};

class SimRasFailures : public SimRas, public ::testing::WithParamInterface<DialFailure> {};

TEST_P(SimRasFailures, FailedDialReturnsTheCodeAndAHandleToHangUp) {
    std::wstring phonebook = m_ike;
    std::wstring entry = L"BRIMLAIKE";
    // setup runs after the fixture's SetUp, so it can overwrite the phonebook written there or
    // register simulator state before the dial.
    GetParam().setup(*this, &phonebook, &entry);
    HRASCONN h = 0;
    EXPECT_EQ(GetParam().expected, plat::Ras().Dial(phonebook, Params(entry), &h));
    // Even a failed dial yields a nonzero handle, in the disconnected state and carrying the
    // error, that must be hung up to be released.
    ASSERT_NE(0u, h);
    plat::RasConnStatus st;
    EXPECT_EQ(0u, Status(h, &st));
    EXPECT_EQ(plat::kRascsDisconnected, st.state);
    EXPECT_EQ(GetParam().expected, st.error);
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_EQ(plat::kErrorInvalidHandle, Status(h));
    EXPECT_TRUE(simras::List().empty());
    EXPECT_FALSE(HasAdapter(kIkeGuid));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SimRasFailures,
    ::testing::Values(
        DialFailure{"MissingPhonebook",
                    [](simtest::SimTest&, std::wstring* pbk, std::wstring*) { *pbk += L".gone"; },
                    plat::kRasCannotOpenPhonebook},
        DialFailure{
            "MissingEntry",
            [](simtest::SimTest&, std::wstring*, std::wstring* entry) { *entry = L"BRIMLAPP2P"; },
            plat::kRasCannotFindPhonebookEntry},
        DialFailure{"AddressNotIPv4",
                    [](simtest::SimTest&, std::wstring* pbk, std::wstring*) {
                        // Replaces the phonebook with an entry whose PhoneNumber is a host name,
                        // not an IPv4 address, which the dial refuses as unresolved.
                        std::ofstream(std::filesystem::path(*pbk), std::ios::trunc)
                            << "[BRIMLAIKE]\r\nVpnStrategy=7\r\nPhoneNumber=vpn.example\r\n";
                    },
                    plat::kRasServerNameNotResolved},
        DialFailure{
            "Injected691",
            [](simtest::SimTest&, std::wstring*, std::wstring*) { simras::FailNextDial(691); },
            691},
        DialFailure{"Injected800ForThisEntry",
                    [](simtest::SimTest&, std::wstring*, std::wstring*) {
                        // The entry filter is lowercase while the entry is BRIMLAIKE, so the
                        // filter must match regardless of case.
                        simras::FailNextDial(800, L"brimlaike");
                    },
                    800},
        DialFailure{
            "Injected809",
            [](simtest::SimTest&, std::wstring*, std::wstring*) { simras::FailNextDial(809); },
            809},
        DialFailure{"UnknownAccount",
                    [](simtest::SimTest&, std::wstring*, std::wstring*) {
                        // Registers user1 with a password other than the one Params sends, so the
                        // account check refuses the dial.
                        simras::AddAccount(L"user1", L"another-password");
                    },
                    691},
        DialFailure{"L2tpWithoutKey",
                    [](simtest::SimTest& t, std::wstring* pbk, std::wstring* entry) {
                        *entry = L"BRIMLAIPS";
                        *pbk = t.WritePhonebook("l2tp.dat", "BRIMLAIPS", 3, "203.0.113.6",
                                                "E2500A2F3D2E43DFB2A705E837A68266");
                    },
                    789},
        DialFailure{"L2tpWithWrongKey",
                    [](simtest::SimTest& t, std::wstring* pbk, std::wstring* entry) {
                        *entry = L"BRIMLAIPS";
                        *pbk = t.WritePhonebook("l2tp.dat", "BRIMLAIPS", 3, "203.0.113.6",
                                                "E2500A2F3D2E43DFB2A705E837A68266");
                        // The server expects one key while the stored key is another;
                        // SetCredentials still succeeds and the mismatch shows only at dial.
                        simras::SetServerPsk(L"203.0.113.6", L"right_key_1");
                        EXPECT_EQ(0u, plat::Ras().SetCredentials(*pbk, *entry, Psk(L"wrong_key_2"),
                                                                 false));
                    },
                    789}),
    [](const ::testing::TestParamInfo<DialFailure>& info) { return info.param.name; });

TEST_F(SimRas, InjectedFaultsAreUsedOnceAndOnlyForTheirEntry) {
    // A fault armed for another entry stays pending and does not fire here; the unfiltered one
    // then fires on the next dial only, and the dial after it succeeds.
    simras::FailNextDial(691, L"BRIMLAIPS");
    HRASCONN h = 0;
    EXPECT_EQ(0u, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &h));  // not for this entry
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    simras::FailNextDial(691);
    EXPECT_EQ(691u, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &h));
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_EQ(0u, plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE"), &h));
}

TEST_F(SimRas, L2tpDialsWithTheStoredPreSharedKey) {
    const std::wstring pbk = WritePhonebook("l2tp.dat", "BRIMLAIPS", 3, "203.0.113.6",
                                            "E2500A2F3D2E43DFB2A705E837A68266");
    simras::SetServerPsk(L"203.0.113.6", L"right_key_1");
    EXPECT_EQ(0u, plat::Ras().SetCredentials(pbk, L"BRIMLAIPS", Psk(L"right_key_1"), false));
    HRASCONN h = 0;
    EXPECT_EQ(0u, plat::Ras().Dial(pbk, Params(L"BRIMLAIPS"), &h));
    // The adapter for this entry has its own name, checked as a sign that the L2TP dial came up.
    EXPECT_TRUE(HasAdapter("{2F0A50E2-2E3D-DF43-B2A7-05E837A68266}"));
}

TEST_F(SimRas, SetCredentialsErrors) {
    // Checks the errors in turn: an unknown size, a missing phonebook file, an entry absent from
    // the phonebook, then an injected failure.
    plat::RasCredentials badSize = Psk(L"k");
    badSize.size = 1000;
    EXPECT_EQ(plat::kRasInvalidSize,
              plat::Ras().SetCredentials(m_ike, L"BRIMLAIKE", badSize, false));
    EXPECT_EQ(plat::kRasCannotOpenPhonebook,
              plat::Ras().SetCredentials(m_ike + L"x", L"BRIMLAIKE", Psk(L"k"), false));
    EXPECT_EQ(plat::kRasCannotFindPhonebookEntry,
              plat::Ras().SetCredentials(m_ike, L"BRIMLAIPS", Psk(L"k"), false));
    // The injected failure applies to the next call only; the call after it succeeds.
    simras::FailSetCredentials(5);
    EXPECT_EQ(5u, plat::Ras().SetCredentials(m_ike, L"BRIMLAIKE", Psk(L"k"), false));
    EXPECT_EQ(0u, plat::Ras().SetCredentials(m_ike, L"BRIMLAIKE", Psk(L"k"), false));
}

TEST_F(SimRas, SecretsNeverReachTheStateFolder) {
    const std::wstring pbk = WritePhonebook("l2tp.dat", "BRIMLAIPS", 3, "203.0.113.6");
    simras::SetServerPsk(L"203.0.113.6", L"psk_secret_77");
    simras::AddAccount(L"user1", L"pass-word-1");
    ASSERT_EQ(0u, plat::Ras().SetCredentials(pbk, L"BRIMLAIPS", Psk(L"psk_secret_77"), false));
    HRASCONN h = 0;
    ASSERT_EQ(0u, plat::Ras().Dial(pbk, Params(L"BRIMLAIPS"), &h));
    // Reads each file in the state directory as raw bytes and checks that neither the key nor the
    // password appears in any of them after storing and dialling.
    for (const auto& file : std::filesystem::directory_iterator(StateDir())) {
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(std::string::npos, text.str().find("psk_secret_77")) << file.path();
        EXPECT_EQ(std::string::npos, text.str().find("pass-word-1")) << file.path();
    }
}

// Each call knows the sizes of its record's versions as Windows x64 lays them out, and refuses
// any other with 632: those of a 32-bit program among them.
TEST_F(SimRas, RecordSizesAreThoseOfX64Windows) {
    // The sizes below are those of a 64-bit build, so other builds skip.
    if (!plat::kRas64)
        GTEST_SKIP() << "the sizes of a 64-bit build";
    const HRASCONN h = DialIke();
    ASSERT_NE(0u, h);
    // Each call pairs sizes it must accept with sizes it must refuse, the refused ones including 0
    // and neighbours a few bytes either side.
    struct Call {
        const char* name;
        std::vector<DWORD> known;
        std::vector<DWORD> refused;
        std::function<DWORD(DWORD size)> call;
    };
    const std::vector<Call> calls = {
        {"dial",
         {2112, 2108},
         {2104, 2100, 2116, 0},
         [&](DWORD size) {
             HRASCONN conn = 0;
             return plat::Ras().Dial(m_ike, Params(L"BRIMLAIKE", size), &conn);
         }},
        {"enumeration",
         {1388, 1372, 1360, 1344, 820, 528},
         {1384, 1368, 1356, 1340, 814, 522, 818, 526, 1392, 0},
         [](DWORD size) {
             std::vector<plat::RasConnRecord> records(1);
             records[0].size = size;
             // Room for four records with one connection up, so a refusal can only come from the
             // size, not the buffer.
             DWORD bytes = 4 * size;
             DWORD count = 0;
             return plat::Ras().EnumConnections(&records, &bytes, &count);
         }},
        {"status",
         {608, 564, 304},
         {1600, 612, 560, 0},
         [&](DWORD size) {
             plat::RasConnStatus status;
             status.size = size;
             return plat::Ras().GetConnectStatus(h, &status);
         }},
        {"credentials",
         {1068},
         {1064, 1072, 0},
         [&](DWORD size) {
             plat::RasCredentials credentials = Psk(L"k");
             credentials.size = size;
             return plat::Ras().SetCredentials(m_ike, L"BRIMLAIKE", credentials, false);
         }},
        {"statistics",
         {60},
         {56, 64, 0},
         [&](DWORD size) {
             plat::RasStats stats;
             stats.size = size;
             return plat::Ras().GetConnectionStatistics(h, &stats);
         }},
    };
    // Known sizes must return 0 and refused ones kRasInvalidSize; the failure message names the
    // call and the size.
    for (const Call& c : calls) {
        for (const DWORD size : c.known)
            EXPECT_EQ(0u, c.call(size)) << c.name << " " << size;
        for (const DWORD size : c.refused)
            EXPECT_EQ(plat::kRasInvalidSize, c.call(size)) << c.name << " " << size;
    }
    // The program's own sizes are among those the system knows.
    EXPECT_EQ(0u, Status(h));
    EXPECT_TRUE(FindEntry(L"BRIMLAIKE"));
}

TEST_F(SimRas, EnumerationBufferProtocol) {
    DWORD bytes = 0;
    DWORD count = 7;
    // With no connections the size query succeeds and resets count from 7 to 0.
    EXPECT_EQ(0u, plat::Ras().EnumConnections(nullptr, &bytes, &count));
    EXPECT_EQ(0u, count);

    DialIke();
    simras::AddForeign(L"Office VPN");
    std::vector<plat::RasConnRecord> probe(1);
    probe[0].size = 1388;
    bytes = 1388;
    // One record for two connections: too small, with bytes set to 2 * 1388 = 2776 and count to 2.
    EXPECT_EQ(plat::kRasBufferTooSmall, plat::Ras().EnumConnections(&probe, &bytes, &count));
    EXPECT_EQ(2u * 1388u, bytes);
    EXPECT_EQ(2u, count);
    bytes = 0;
    EXPECT_EQ(plat::kRasBufferTooSmall, plat::Ras().EnumConnections(nullptr, &bytes, &count));
    EXPECT_EQ(2u * 1388u, bytes);

    // Two records with only the first sized are filled in the order the connections were added,
    // own entry first, and the foreign one gets a handle too.
    std::vector<plat::RasConnRecord> all(2);
    all[0].size = 1388;
    ASSERT_EQ(0u, plat::Ras().EnumConnections(&all, &bytes, &count));
    ASSERT_EQ(2u, count);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(L"BRIMLAIKE", all[0].entryName);
    EXPECT_EQ(L"Office VPN", all[1].entryName);
    EXPECT_NE(0u, all[1].handle);

    // Older record sizes count in their own size.
    all.assign(1, plat::RasConnRecord());
    // With 528-byte records the same two connections need 2 * 528 = 1056 bytes.
    all[0].size = 528;
    bytes = 528;
    EXPECT_EQ(plat::kRasBufferTooSmall, plat::Ras().EnumConnections(&all, &bytes, &count));
    EXPECT_EQ(2u * 528u, bytes);
    // 1000 is not a known record size, so it is refused even with room for both records.
    all[0].size = 1000;
    EXPECT_EQ(plat::kRasInvalidSize, plat::Ras().EnumConnections(&all, &bytes, &count));
}

// The size query is documented with a byte count of 0: any other count without a buffer is
// refused with 87, with or without connections, and neither count is touched.
TEST_F(SimRas, SizeQueryIsRefusedUnlessItOffersNoRoom) {
    // Runs once with no connections and once with two.
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        if (connected) {
            DialIke();
            simras::AddForeign(L"Office VPN");
        }
        // Byte counts of 1, one record and two records with no buffer are all refused, and both
        // counts are left as passed.
        for (const DWORD room : {1u, 1388u, 2u * 1388u}) {
            DWORD bytes = room;
            DWORD count = 7;
            EXPECT_EQ(plat::kErrorInvalidParameter,
                      plat::Ras().EnumConnections(nullptr, &bytes, &count))
                << room;
            EXPECT_EQ(room, bytes);
            EXPECT_EQ(7u, count);
        }
        DWORD bytes = 0;
        DWORD count = 7;
        // Only a count of 0 gets a real answer: success and zeros when idle, buffer-too-small with
        // 2776 bytes and count 2 when connected.
        EXPECT_EQ(connected ? plat::kRasBufferTooSmall : 0u,
                  plat::Ras().EnumConnections(nullptr, &bytes, &count));
        EXPECT_EQ(connected ? 2u * 1388u : 0u, bytes);
        EXPECT_EQ(connected ? 2u : 0u, count);
    }
}

TEST_F(SimRas, ProbeSizeCascadeReachesAnAcceptedSize) {
    DialIke();
    // Refusing the two newest sizes makes the probe fall to 1360, the third size in FindEntry's
    // cascade.
    simras::SetRejectedEnumSizes({1388, 1372});
    std::vector<plat::RasConnRecord> probe(1);
    DWORD count = 0;
    for (const DWORD size : {1388u, 1372u}) {
        probe[0].size = size;
        DWORD bytes = size;
        EXPECT_EQ(plat::kRasInvalidSize, plat::Ras().EnumConnections(&probe, &bytes, &count));
    }
    probe[0].size = 1360;
    DWORD bytes = 1360;
    ASSERT_EQ(0u, plat::Ras().EnumConnections(&probe, &bytes, &count));
    EXPECT_EQ(1u, count);
    // A successful probe reports the bytes of one record of the accepted size, and the record
    // keeps that size.
    EXPECT_EQ(1360u, bytes);
    ASSERT_EQ(1u, probe.size());
    EXPECT_EQ(1360u, probe[0].size);
    EXPECT_EQ(L"BRIMLAIKE", probe[0].entryName);
}

TEST_F(SimRas, ForeignConnectionIsListedButNotOurs) {
    simras::AddForeign(L"Office VPN");
    // The foreign connection is listed, but a lookup for the program's own prefix finds nothing
    // until the entry is dialled.
    EXPECT_FALSE(FindEntry(L"BRIMLA"));
    EXPECT_TRUE(FindEntry(L"Office"));
    DialIke();
    EXPECT_TRUE(FindEntry(L"BRIMLA"));
    // Entry names match case-sensitively inside longer names.
    EXPECT_FALSE(FindEntry(L"brimla"));
}

TEST_F(SimRas, DropIsSeenByEnumerationAndStatus) {
    const HRASCONN h = DialIke();
    // Drop returns 1 for the one connection it cut; the handle then reports a remote disconnection
    // until it is hung up.
    EXPECT_EQ(1, simras::Drop(L"BRIMLAIKE"));
    EXPECT_FALSE(FindEntry(L"BRIMLAIKE"));
    EXPECT_FALSE(HasAdapter(kIkeGuid));
    plat::RasConnStatus st;
    EXPECT_EQ(0u, Status(h, &st));
    EXPECT_EQ(plat::kRascsDisconnected, st.state);
    EXPECT_EQ(plat::kRasRemoteDisconnection, st.error);
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_EQ(plat::kErrorInvalidHandle, Status(h));
}

TEST_F(SimRas, LingeringHangUpStaysVisibleForItsLooks) {
    // After the hang-up, the adapter and two status calls still show the connection; the next
    // status call finds the handle gone.
    simras::SetHangUpLinger(2);
    const HRASCONN h = DialIke();
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_TRUE(HasAdapter(kIkeGuid));
    plat::RasConnStatus st;
    EXPECT_EQ(0u, Status(h, &st));
    EXPECT_EQ(plat::kRascsConnected, st.state);
    EXPECT_EQ(0u, Status(h, &st));
    EXPECT_EQ(plat::kErrorInvalidHandle, Status(h));
    EXPECT_FALSE(HasAdapter(kIkeGuid));
}

TEST_F(SimRas, StuckConnectionOutlivesEveryHangUp) {
    simras::SetStuck(L"BRIMLAIKE", true);
    const HRASCONN h = DialIke();
    // Twelve hang-ups each report success while status and enumeration still see the connection;
    // only after SetStuck(false) does a hang-up take effect.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(0u, plat::Ras().HangUp(h));
        EXPECT_EQ(0u, Status(h));
    }
    EXPECT_TRUE(FindEntry(L"BRIMLAIKE"));
    simras::SetStuck(L"BRIMLAIKE", false);
    EXPECT_EQ(0u, plat::Ras().HangUp(h));
    EXPECT_FALSE(FindEntry(L"BRIMLAIKE"));
}

TEST_F(SimRas, DialOfAnEntryThatIsUpGivesTheSameConnection) {
    const HRASCONN first = DialIke();
    // Dialling an entry that is already connected returns the existing handle and adds no record.
    EXPECT_EQ(first, DialIke());
    EXPECT_EQ(1u, simras::List().size());
}

TEST_F(SimRas, StatisticsAndErrorText) {
    const HRASCONN h = DialIke();
    simras::SetStatistics(L"BRIMLAIKE", 1200, 3400);
    plat::RasStats stats;
    ASSERT_EQ(0u, plat::Ras().GetConnectionStatistics(h, &stats));
    EXPECT_EQ(1200u, stats.bytesXmited);
    EXPECT_EQ(3400u, stats.bytesRcved);
    // 40 is not a known statistics size and is refused.
    stats.size = 40;
    EXPECT_EQ(plat::kRasInvalidSize, plat::Ras().GetConnectionStatistics(h, &stats));

    std::wstring text;
    EXPECT_EQ(0u, plat::Ras().GetErrorString(691, &text, 256));
    EXPECT_FALSE(text.empty());
    // A 2-character buffer cannot hold the text, so the call reports kRasBufferTooSmall.
    EXPECT_EQ(plat::kRasBufferTooSmall, plat::Ras().GetErrorString(691, &text, 2));
}

TEST_F(SimRas, DialTakesItsDelayOnTheTimeScale) {
    simras::SetDialDelay(10000);  // 100 ms at the fixture's scale of 0.01, unscaled 10 s
    const auto start = std::chrono::steady_clock::now();
    DialIke();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 5 ms of timer slack under the scaled 100 ms; the upper bound shows
    // the unscaled 10 s was not used.
    EXPECT_GE(elapsed, std::chrono::milliseconds(95));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(SimRas, RebootEndsEveryConnection) {
    DialIke();
    simras::AddForeign(L"Office VPN");
    // Reboot clears both the program's connection and the foreign one.
    plat::sim::Reboot();
    EXPECT_TRUE(simras::List().empty());
    EXPECT_FALSE(FindEntry(L"Office"));
}

}  // namespace
