// The connection manager over the simulated RAS: an attempt per mode, the mode and the
// credentials it picks, the sweep of leftovers, dial errors, a stop during the dial and the
// stored mode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/encoded_ini_file.h"
#include "common/scrambler_keys.h"
#include "common/user_state.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/proxy_manage.h"
#include "tunnel/proxy_mode.h"

namespace {

namespace simras = plat::sim::ras;
using SOUI::SStringW;

// The node address used in every dial. It is checked against the connection's server and keyed to
// a pre-shared key in SetUp.
constexpr wchar_t kProxyServer[] = L"198.51.100.7";

// mode_supported is indexed by mode number 0 to 2. The node's credentials differ from the
// account's, so tests can tell which pair was dialled.
DialTarget Node(int ike, int l2tp, int pptp) {
    DialTarget node;
    node.server_ip = kProxyServer;
    node.vn_copy = L"node-user";
    node.vp_copy = L"node-pass";
    node.mode_supported[0] = ike;
    node.mode_supported[1] = l2tp;
    node.mode_supported[2] = pptp;
    return node;
}

class ProxyManage : public tunneltest::TunnelTest {
protected:
    void SetUp() override {
        TunnelTest::SetUp();
        // Registers the deployment's key for the server, so L2TP dials succeed unless a test sets
        // another one.
        simras::SetServerPsk(kProxyServer, tunneltest::kSettingsPsk);
    }
};

class ProxyManageModes : public ProxyManage, public ::testing::WithParamInterface<int> {};

TEST_P(ProxyManageModes, ConnectAndDisconnectWithThePhonebookWrittenAndDeleted) {
    const int mode = GetParam();
    const ProxyModeInfo* info = GetProxyModeInfo(mode);
    CProxyManage manage;
    manage.SetAccount(L"alice", L"pw", 12);
    manage.SetMode(mode);
    plat::LogCapture log;

    // Connect returns 1 on success. With every mode offered, the user's mode is the one dialled.
    ASSERT_EQ(1, manage.Connect(Node(1, 1, 1)));
    const auto list = simras::List();
    ASSERT_EQ(1u, list.size());
    // The dial read the mode's entry from the phonebook with the node's address in it.
    EXPECT_EQ(info->entryName, list[0].entryName);
    EXPECT_EQ(kProxyServer, list[0].server);
    EXPECT_EQ(L"alice", list[0].userName);
    EXPECT_EQ("{" + std::string(info->adapterGuid) + "}", list[0].guid);
    // The phonebook file is already gone once the dial has read its entry.
    EXPECT_FALSE(ProgramFileExists("Skin.dat"));
    // With no OS version set, the Windows 7 template is used.
    EXPECT_TRUE(log.Contains(L"Win7"));
    EXPECT_TRUE(log.Contains(L"proxy time: "));

    ASSERT_TRUE(manage.GetVpn());
    EXPECT_EQ(list[0].ifIndex, manage.GetVpn()->GetAdapterIndex());
    EXPECT_EQ(mode, manage.GetUsedMode());
    EXPECT_EQ(SStringW(info->displayName), manage.GetCurrentModeName());
    EXPECT_TRUE(manage.IsActive());
    EXPECT_NE(0u, manage.GetConnectTick());
    // Log lines number modes from 1, so mode 0 appears as 1.
    EXPECT_EQ(1,
              tunneltest::TunnelTest::LogLinesWith(plat::FormatW(L"代理成功： 模式%d", mode + 1)));

    EXPECT_EQ(1, manage.Disconnect());
    EXPECT_TRUE(simras::List().empty());
    EXPECT_FALSE(manage.IsActive());
    // After a disconnect the manager is not active but still reports that it is stopping.
    EXPECT_TRUE(manage.IsStopping());
}

INSTANTIATE_TEST_SUITE_P(EachMode, ProxyManageModes, ::testing::Values(0, 1, 2));

TEST_F(ProxyManage, WindowsTenVersionDialsTheWindowsTenTemplate) {
    CProxyManage manage;
    manage.SetOsVersion(L"10,0,19045");
    plat::LogCapture log;
    ASSERT_EQ(1, manage.Connect(Node(1, 1, 1)));
    EXPECT_TRUE(log.Contains(L"Win10"));
    EXPECT_FALSE(ProgramFileExists("Skin.dat"));
}

// Each case traces the choice. The user's mode is kept if the node offers it, as in {1,{1,1,1}}.
// Otherwise the first offered mode in the order 0, 1, 2 is dialled, so {2,{1,0,0}} dials 0. If
// nothing is offered, the user's mode is dialled.
TEST_F(ProxyManage, ModeIsTheUsersUnlessTheNodeLacksIt) {
    struct Case {
        int chosen;
        int supported[3];
        int dialled;
    };
    const Case cases[] = {
        {0, {0, 0, 1}, 2},                     // only PPTP offered
        {1, {1, 1, 1}, 1}, {2, {0, 0, 0}, 2},  // nothing offered: the user's mode
        {0, {0, 1, 1}, 1},                     // the first offered one
        {2, {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.chosen << " dialled " << c.dialled);
        // The shared log buffer is cleared for each case, so the counts below see only that case's
        // lines.
        CLogBuffer::GetInstance()->Clear();
        CProxyManage manage;
        manage.SetMode(c.chosen);
        ASSERT_EQ(1, manage.Connect(Node(c.supported[0], c.supported[1], c.supported[2])));
        ASSERT_EQ(1u, simras::List().size());
        EXPECT_EQ(GetProxyModeInfo(c.dialled)->entryName, simras::List()[0].entryName);
        EXPECT_EQ(c.dialled, manage.GetUsedMode());
        EXPECT_EQ(SStringW(GetProxyModeInfo(c.dialled)->displayName), manage.GetCurrentModeName());
        // The attempt's log lines name the user's mode.
        EXPECT_EQ(1, LogLinesWith(plat::FormatW(L"代理开始： 模式%d", c.chosen + 1)));
        EXPECT_EQ(1, LogLinesWith(plat::FormatW(L"代理成功： 模式%d", c.chosen + 1)));
        EXPECT_EQ(1, manage.Disconnect());
    }
}

TEST_F(ProxyManage, NodeOfTypeOneDialsWithItsOwnCredentials) {
    const struct {
        const wchar_t* serverType;
        const wchar_t* user;
    } cases[] = {{L"1", L"node-user"}, {L"0", L"alice"}, {L"", L"alice"}, {L"11", L"alice"}};
    for (const auto& c : cases) {
        CProxyManage manage;
        manage.SetAccount(L"alice", L"pw", 1);
        DialTarget node = Node(1, 0, 0);
        node.server_type = c.serverType;
        ASSERT_EQ(1, manage.Connect(node));
        ASSERT_EQ(1u, simras::List().size());
        EXPECT_EQ(c.user, simras::List()[0].userName);
        manage.Disconnect();
    }
}

TEST_F(ProxyManage, L2tpKeyIsTheNodesOrElseTheDeploymentsOne) {
    CProxyManage manage;
    // The node has no key of its own, so the key from service.ini, the one registered in SetUp, is
    // used.
    ASSERT_EQ(1, manage.Connect(Node(0, 1, 0)));  // no key of its own: service.ini's
    manage.Disconnect();

    DialTarget node = Node(0, 1, 0);
    node.l2tp_key = L"node-own-key";
    EXPECT_EQ(0, manage.Connect(node));  // the server expects the deployment key
    // The node's key takes precedence over the deployment's. Error 789 comes back when the server
    // expects a different key, and the same manager dials again afterwards.
    EXPECT_EQ(789, manage.GetError());
    simras::SetServerPsk(kProxyServer, L"node-own-key");
    EXPECT_EQ(1, manage.Connect(node));
    manage.Disconnect();
}

TEST_F(ProxyManage, LeftoverConnectionsOfOursAreSweptOthersKept) {
    const std::wstring oldPbk =
        WritePhonebook("old.pbk", "BRIMLAPP2P", 1, "C56937531781473EB2D120A09C7C2059");
    plat::RasDialParams params;
    params.entryName = L"BRIMLAPP2P";
    params.userName = L"old";
    plat::HRASCONN leftover = 0;
    ASSERT_EQ(0u, plat::Ras().Dial(oldPbk, params, &leftover));
    simras::AddForeign(L"Office VPN");

    CProxyManage manage;
    ASSERT_EQ(1, manage.Connect(Node(1, 0, 0)));
    EXPECT_EQ(1, LogLinesWith(L"代理链接 已经存在 :BRIMLAPP2P"));
    std::vector<std::wstring> names;
    for (const auto& c : simras::List())
        names.push_back(c.entryName);
    // The old entry of ours was hung up before the dial, and the foreign connection was left in
    // place, ahead of the new one.
    EXPECT_EQ((std::vector<std::wstring>{L"Office VPN", L"BRIMLAIKE"}), names);
    // No command line was used for the hang-up.
    EXPECT_TRUE(plat::sim::commands::Log().empty());
    manage.Disconnect();
}

TEST_F(ProxyManage, SweepGivesUpAfterTwelveRoundsAndGoesOn) {
    const std::wstring oldPbk =
        WritePhonebook("old.pbk", "BRIMLAPP2P", 1, "C56937531781473EB2D120A09C7C2059");
    plat::RasDialParams params;
    params.entryName = L"BRIMLAPP2P";
    plat::HRASCONN leftover = 0;
    ASSERT_EQ(0u, plat::Ras().Dial(oldPbk, params, &leftover));
    simras::SetStuck(L"BRIMLAPP2P", true);

    CProxyManage manage;
    EXPECT_EQ(1, manage.Connect(Node(1, 0, 0)));
    // A leftover that never goes away is logged once per round, for twelve rounds, and the connect
    // still succeeds.
    EXPECT_EQ(12, LogLinesWith(L"代理链接 已经存在 :BRIMLAPP2P"));
}

TEST_F(ProxyManage, DialErrorsReachTheCallerWithNumberAndText) {
    for (const plat::DWORD code : {plat::kRasAuthenticationFailure, plat::kRasVpnFailed}) {
        SCOPED_TRACE(code);
        CLogBuffer::GetInstance()->Clear();
        simras::FailNextDial(code);
        CProxyManage manage;
        EXPECT_EQ(0, manage.Connect(Node(1, 1, 1)));
        EXPECT_EQ(static_cast<int>(code), manage.GetError());
        EXPECT_EQ(SStringW(plat::RasErrorText(code)), manage.GetErrorText());
        EXPECT_EQ(static_cast<int>(code), g_nLastDialError.load());
        EXPECT_EQ(1, LogLinesWith(
                         plat::FormatW(L"模式1代理失败: %d %s", code, plat::RasErrorText(code))));
        EXPECT_TRUE(simras::List().empty());
        EXPECT_FALSE(ProgramFileExists("Skin.dat"));
        EXPECT_TRUE(manage.GetCurrentModeName().IsEmpty());
    }
}

TEST_F(ProxyManage, StopDuringTheDialLeavesNoTunnelUp) {
    // The dial is slow enough that only the stop can end it within the test.
    simras::SetDialDelay(6000000);  // a minute at the test's time scale: the stop cuts it
    CProxyManage manage;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = manage.Connect(Node(1, 0, 0)); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto dialling = [] {
        const std::vector<simras::Connection> list = simras::List();
        return !list.empty() && list.front().state == "dialling";
    };
    // Polls until the manager holds a dialer and the simulator shows the dial in progress, giving
    // up at the deadline so a hang fails the test instead of blocking it.
    while (!(manage.GetVpn() && dialling()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(dialling());
    const auto cutAt = std::chrono::steady_clock::now();
    EXPECT_EQ(1, manage.Disconnect());
    worker.join();
    // Disconnect must cut the dial short rather than wait for the delay.
    EXPECT_LT(std::chrono::steady_clock::now() - cutAt, std::chrono::seconds(30));

    EXPECT_EQ(0, result.load());
    EXPECT_TRUE(manage.IsStopping());
    EXPECT_EQ(0, manage.GetError());  // a stop is no failure
    EXPECT_TRUE(simras::List().empty());
    EXPECT_FALSE(ProgramFileExists("Skin.dat"));
}

TEST_F(ProxyManage, ModeAndAutomaticFlagAreKeptInUserIni) {
    {
        CProxyManage fresh;
        EXPECT_EQ(0, fresh.GetMode());
        EXPECT_EQ(1, fresh.GetAutoMode());
        fresh.SetMode(2);
        fresh.SetMode(7);  // no such mode: ignored
        EXPECT_EQ(2, fresh.GetMode());
    }
    EXPECT_EQ(2, CProxyManage().GetMode());

    const CEncodedIniFile store(L"user.ini", StoreKey());
    // The mode is stored as mode + 1, so mode 2 is stored as "3".
    EXPECT_EQ(SStringW(L"3"), store.Read(L"", "status", "MODE"));
    for (const wchar_t* stored : {L"4", L""}) {
        store.Write(stored, "status", "MODE");
        // A stored value of "4" (mode 3) or an empty value falls back to mode 0.
        EXPECT_EQ(0, CProxyManage().GetMode()) << "stored '" << stored << "'";
    }
    store.Write(L"1", "status", "AUTOMODE");
    // AUTOMODE is stored inverted: a stored "1" reads as 0, and saving 1 writes "0".
    EXPECT_EQ(0, CProxyManage().GetAutoMode());
    CProxyManage().SaveAutoMode(1);
    EXPECT_EQ(SStringW(L"0"), store.Read(L"", "status", "AUTOMODE"));
}

}  // namespace
