// The tunnel objects: the phonebook entry they dial, the adapter check, the hang-up and the
// drop seen by the tunnel.
#include <gtest/gtest.h>

#include <memory>

#include "common/masked_logger.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/resources.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/ikev2.h"
#include "tunnel/l2tp.h"
#include "tunnel/pp2p.h"
#include "tunnel/proxy_manage.h"
#include "tunnel/proxy_mode.h"

namespace {

namespace simras = plat::sim::ras;
using SOUI::SStringW;

constexpr wchar_t kServer[] = L"198.51.100.7";

class TunnelClasses : public tunneltest::TunnelTest {
protected:
    // The mode's template written where the manager writes it.
    SStringW WriteTemplate(int mode) {
        // A fresh manager writes the mode's template. Its path is returned so that the tunnel made
        // from it and the later check of Skin.dat refer to the same file.
        CProxyManage manage;
        EXPECT_TRUE(manage.WritePhonebook(mode));
        return manage.GetPhonebookPath();
    }

    // Chooses the tunnel class from the mode, and the default branch covers every other mode. Only
    // L2TP takes a pre-shared key, and "psk-1" matches the key the first test gives the simulated
    // server.
    std::unique_ptr<CPppp> Make(int mode, const SStringW& pbk) {
        const SStringW entry = GetProxyModeInfo(mode)->entryName;
        switch (mode) {
            case PROXY_MODE_IKEV2:
                return std::make_unique<CIkev2>(entry, pbk, kServer, L"alice", L"pw");
            case PROXY_MODE_L2TP:
                return std::make_unique<CL2tp>(entry, pbk, kServer, L"alice", L"pw", L"psk-1");
            default:
                return std::make_unique<CPp2p>(entry, pbk, kServer, L"alice", L"pw");
        }
    }
};

TEST_F(TunnelClasses, ConnectDialsTheNodeAddressAndFindsTheAdapter) {
    simras::SetServerPsk(kServer, L"psk-1");
    // Every mode is dialled in turn, each with its own template and tunnel.
    for (int mode = 0; mode < kProxyModeCount; ++mode) {
        SCOPED_TRACE(mode);
        const SStringW pbk = WriteTemplate(mode);
        const std::unique_ptr<CPppp> tunnel = Make(mode, pbk);
        plat::LogCapture log;
        ASSERT_EQ(1, tunnel->Connect());

        // Only the entry's "PhoneNumber" changed in the phonebook.
        const plat::DWORD id = GetProxyModeInfo(mode)->templateWin7;
        // The expected file is the mode's template resource with only the value after
        // "\r\nPhoneNumber=" changed. That marker is 2 + 12 = 14 characters long, and the value is
        // replaced up to the next carriage return with the server address.
        std::string expected(plat::res::Find("pbk", id).bytes());
        const size_t at = expected.find("\r\nPhoneNumber=") + 14;
        expected.replace(at, expected.find('\r', at) - at, "198.51.100.7");
        EXPECT_EQ(expected, ReadProgramFile("Skin.dat"));

        const auto list = simras::List();
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(GetProxyModeInfo(mode)->entryName, list[0].entryName);
        EXPECT_EQ(kServer, list[0].server);
        // The adapter index the tunnel found must be the one the simulated connection was given.
        EXPECT_EQ(list[0].ifIndex, tunnel->GetAdapterIndex());
        EXPECT_EQ(1, tunnel->IsConnected());
        // Only the IKEv2 tunnel reports its adapter.
        EXPECT_EQ(mode == PROXY_MODE_IKEV2, log.Contains(L"状态成功,"));

        // Disconnect answers 1 and ends the connection, after which IsConnected gives 0.
        EXPECT_EQ(1, tunnel->Disconnect());
        EXPECT_TRUE(simras::List().empty());
        EXPECT_EQ(0, tunnel->IsConnected());
    }
}

TEST_F(TunnelClasses, DialWithoutItsAdapterIsHungUpWithCodeZero) {
    // An entry whose GUID is not the mode's: the system names the adapter after it.
    const SStringW pbk(
        WritePhonebook("other.pbk", "BRIMLAIKE", 7, "00112233445566778899AABBCCDDEEFF"));
    CIkev2 tunnel(L"BRIMLAIKE", pbk, kServer, L"alice", L"pw");
    // Connect answers 0, yet no error number or text is set: the dial was made, and then hung up
    // because its adapter was not found.
    EXPECT_EQ(0, tunnel.Connect());
    EXPECT_EQ(0, tunnel.GetErrorCode());
    EXPECT_TRUE(tunnel.GetErrorText().IsEmpty());
    EXPECT_TRUE(simras::List().empty());
}

TEST_F(TunnelClasses, UnreadableAdapterListGives107AfterAFullHangUp) {
    const SStringW pbk = WriteTemplate(PROXY_MODE_PPTP);
    // Reading the adapter list fails with code 5 after the dial. The tunnel hangs up, leaves no
    // connection, and reports 107 with a text naming the call and the code.
    plat::sim::iphlp::FailAdaptersInfo(plat::kErrorAccessDenied);
    CPp2p tunnel(L"BRIMLAPP2P", pbk, kServer, L"alice", L"pw");
    EXPECT_EQ(0, tunnel.Connect());
    EXPECT_EQ(107, tunnel.GetErrorCode());
    EXPECT_EQ(SStringW(L"GetAdaptersInfo  5"), tunnel.GetErrorText());
    EXPECT_TRUE(simras::List().empty());
}

TEST_F(TunnelClasses, FailedDialKeepsNumberAndTextAndDisconnectStillAnswersOne) {
    const SStringW pbk = WriteTemplate(PROXY_MODE_IKEV2);
    // The next dial fails with RAS code 800. The number and its system text are both kept, and
    // Disconnect with nothing connected still answers 1.
    simras::FailNextDial(plat::kRasVpnFailed);
    CIkev2 tunnel(L"BRIMLAIKE", pbk, kServer, L"alice", L"pw");
    EXPECT_EQ(0, tunnel.Connect());
    EXPECT_EQ(800, tunnel.GetErrorCode());
    EXPECT_EQ(SStringW(plat::RasErrorText(800)), tunnel.GetErrorText());
    EXPECT_EQ(1, tunnel.Disconnect());
}

TEST_F(TunnelClasses, DropIsSeenByTheTunnel) {
    const SStringW pbk = WriteTemplate(PROXY_MODE_IKEV2);
    CIkev2 tunnel(L"BRIMLAIKE", pbk, kServer, L"alice", L"pw");
    ASSERT_EQ(1, tunnel.Connect());
    EXPECT_EQ(1, tunnel.IsConnected());
    // The simulation drops the connection. The tunnel then reports it is not connected and sets
    // its own error text.
    EXPECT_EQ(1, simras::Drop(L"BRIMLAIKE"));
    EXPECT_EQ(0, tunnel.IsConnected());
    EXPECT_EQ(SStringW(L"not find vpn"), tunnel.GetErrorText());
    EXPECT_EQ(1, tunnel.Disconnect());
}

TEST_F(TunnelClasses, DisconnectAlsoEndsOtherConnectionsOfTheEntryAndGivesUpOnAStuckOne) {
    const SStringW pbk = WriteTemplate(PROXY_MODE_IKEV2);
    CIkev2 tunnel(L"BRIMLAIKE", pbk, kServer, L"alice", L"pw");
    ASSERT_EQ(1, tunnel.Connect());
    // A second connection of the same entry, not made by this tunnel, is ended by the same
    // Disconnect.
    simras::AddForeign(L"BRIMLAIKE");  // the same entry dialled by another process
    EXPECT_EQ(1, tunnel.Disconnect());
    EXPECT_TRUE(simras::List().empty());

    ASSERT_EQ(1, tunnel.Connect());
    // A stuck connection never goes away, so Disconnect gives up and still answers 1, leaving that
    // connection listed.
    simras::SetStuck(L"BRIMLAIKE", true);
    EXPECT_EQ(1, tunnel.Disconnect());  // returns after the twelve rounds
    EXPECT_EQ(1u, simras::List().size());
}

}  // namespace
