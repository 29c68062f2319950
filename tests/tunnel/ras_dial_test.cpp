// The dialer over the simulated RAS: failures with their number and text, the record-size
// retry, the pre-shared key, and the lookup of the entry among the active connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/masked_logger.h"
#include "common/user_state.h"
#include "platform/errors.h"
#include "platform/logger.h"
#include "platform/sim.h"
#include "tests/tunnel/tunnel_fixture.h"
#include "tunnel/ras_dial.h"

namespace {

namespace simras = plat::sim::ras;
using SOUI::SStringW;

// The adapter GUID written into the test phonebook's IKE entry.
constexpr char kIkeGuidHex[] = "F422DDC4078948FF8F9222105F12E688";

class RasDial : public tunneltest::TunnelTest {
protected:
    void SetUp() override {
        TunnelTest::SetUp();
        // Every test here dials against this phonebook, which has one BRIMLAIKE entry using
        // strategy 7.
        m_pbk = SStringW(WritePhonebook("dial.pbk", "BRIMLAIKE", 7, kIkeGuidHex));
    }

    bool Dial(CRasDial& dial, int& error) {
        return dial.DialIkev2(L"BRIMLAIKE", m_pbk, L"203.0.113.9", L"alice", L"secret-1", error);
    }

    CRasDial Dialer() { return CRasDial(L"BRIMLAIKE", m_pbk, L"203.0.113.9", L"alice", L"s"); }

    SStringW m_pbk;
};

TEST_F(RasDial, SuccessKeepsTheHandleAndLeavesTheErrorAlone) {
    CRasDial dial(L"BRIMLAIKE", m_pbk, L"203.0.113.9", L"alice", L"secret-1");
    int error = 0;
    plat::LogCapture log;
    ASSERT_TRUE(Dial(dial, error));
    EXPECT_EQ(0, error);
    EXPECT_NE(0u, dial.GetHandle());
    EXPECT_TRUE(log.Contains(L"开始拨号"));
    EXPECT_TRUE(log.Contains(L"拨号完成"));
    EXPECT_FALSE(log.Contains(L"secret-1"));
    ASSERT_EQ(1u, simras::List().size());
    EXPECT_EQ(L"alice", simras::List()[0].userName);
    // On success the error argument and the shared last-dial error stay at 0. The password never
    // reaches the log.
    EXPECT_EQ(0, g_nLastDialError.load());
}

TEST_F(RasDial, FailureGivesNumberAndSystemTextAndLeavesNoConnection) {
    for (const plat::DWORD code : {plat::kRasAuthenticationFailure, plat::kRasVpnFailed}) {
        SCOPED_TRACE(code);
        simras::FailNextDial(code);
        CRasDial dial(L"BRIMLAIKE", m_pbk, L"203.0.113.9", L"alice", L"secret-1");
        int error = 0;
        plat::LogCapture log;
        EXPECT_FALSE(Dial(dial, error));
        EXPECT_EQ(static_cast<int>(code), error);
        EXPECT_EQ(static_cast<int>(code), g_nLastDialError.load());
        EXPECT_EQ(SStringW(plat::RasErrorText(code)), dial.GetErrorText());
        EXPECT_FALSE(dial.GetErrorText().IsEmpty());
        // A failed dial leaves the handle at 0 and no connection in the simulator, but still logs
        // both the start and the end of the dial.
        EXPECT_EQ(0u, dial.GetHandle());
        EXPECT_TRUE(log.Contains(L"开始拨号"));
        EXPECT_TRUE(log.Contains(L"拨号完成"));
        EXPECT_TRUE(simras::List().empty());
    }
}

TEST_F(RasDial, WrongPasswordIsRefusedWith691) {
    simras::AddAccount(L"alice", L"right");
    CRasDial dial = Dialer();
    int error = 0;
    EXPECT_FALSE(Dial(dial, error));
    // A password that does not match the account's is refused with 691.
    EXPECT_EQ(691, error);
}

TEST_F(RasDial, RefusedRecordSizeIsDialledOnceMoreWithTheOlderSize) {
    // Only the current record size is refused, so the single retry with the older size succeeds.
    simras::SetRejectedDialSizes({plat::kRasDialParamsSize});
    CRasDial dial = Dialer();
    int error = 0;
    EXPECT_TRUE(Dial(dial, error));

    // Both sizes refused: the retry's answer is final.
    simras::SetRejectedDialSizes({plat::kRasDialParamsSize, plat::kRasDialParamsSizeOld});
    CRasDial second = Dialer();
    EXPECT_FALSE(Dial(second, error));
    // With both sizes refused there is no third attempt, and the invalid-size error is returned.
    EXPECT_EQ(static_cast<int>(plat::kRasInvalidSize), error);
}

TEST_F(RasDial, L2tpStoresThePreSharedKeyBeforeDialling) {
    const SStringW pbk(
        WritePhonebook("l2tp.pbk", "BRIMLAIPS", 3, "E2500A2F3D2E43DFB2A705E837A68266"));
    simras::SetServerPsk(L"203.0.113.9", L"node-key");
    CRasDial dial(L"BRIMLAIPS", pbk, L"203.0.113.9", L"alice", L"s");
    int error = 0;
    EXPECT_TRUE(
        dial.DialL2tp(L"BRIMLAIPS", pbk, L"203.0.113.9", L"alice", L"s", L"node-key", error));
    // HangUp returns 0 once the connection is gone, and the same dialer is then used again.
    ASSERT_EQ(0u, dial.HangUp());
    EXPECT_TRUE(simras::List().empty());

    // A wrong key is refused by the server.
    EXPECT_FALSE(dial.DialL2tp(L"BRIMLAIPS", pbk, L"203.0.113.9", L"alice", L"s", L"other", error));
    // The stored key must match the server's, or the dial fails with the L2TP security error.
    EXPECT_EQ(static_cast<int>(plat::kRasL2tpSecurityError), error);
}

TEST_F(RasDial, KeyThatCannotBeStoredIsReportedAndNothingIsDialled) {
    const SStringW pbk(
        WritePhonebook("l2tp.pbk", "BRIMLAIPS", 3, "E2500A2F3D2E43DFB2A705E837A68266"));
    simras::FailSetCredentials(plat::kRasCannotFindPhonebookEntry);
    CRasDial dial(L"BRIMLAIPS", pbk, L"203.0.113.9", L"alice", L"s");
    int error = 0;
    plat::LogCapture log;
    EXPECT_FALSE(dial.DialL2tp(L"BRIMLAIPS", pbk, L"203.0.113.9", L"alice", L"s", L"k", error));
    // A failure to store the credentials is returned as the dial error. No dial is started, so its
    // start line never appears in the log.
    EXPECT_EQ(623, error);
    EXPECT_EQ(623, g_nLastDialError.load());
    EXPECT_EQ(SStringW(plat::RasErrorText(623)), dial.GetErrorText());
    EXPECT_FALSE(log.Contains(L"开始拨号"));
    EXPECT_TRUE(simras::List().empty());
}

TEST_F(RasDial, StateLooksForTheEntryNameInsideActiveConnections) {
    CRasDial dial = Dialer();
    // With no connections at all, GetState fails with the text "not find vpn".
    EXPECT_FALSE(dial.GetState());
    EXPECT_EQ(SStringW(L"not find vpn"), dial.GetErrorText());

    simras::AddForeign(L"Office VPN");
    EXPECT_FALSE(dial.GetState());

    // The entry name only has to appear inside the connection's name. The handle of that
    // connection is returned.
    const plat::HRASCONN inside = simras::AddForeign(L"xBRIMLAIKEx");
    plat::HRASCONN found = 0;
    EXPECT_TRUE(dial.GetState(&found));
    EXPECT_EQ(inside, found);

    CRasDial lower(L"brimlaike", m_pbk, L"", L"", L"");
    EXPECT_FALSE(lower.GetState());  // the match is case-sensitive
}

// With several connections up the probe's one record is too small, so only the size query and
// the full listing can answer: wherever the entry is among them, or when it is missing.
TEST_F(RasDial, StateListsEveryConnectionWhenSeveralAreUp) {
    struct Case {
        std::vector<std::wstring> entries;
        int match;  // index of the entry found, -1 for none
    };
    const Case cases[] = {
        {{L"Office VPN", L"xBRIMLAIKEx"}, 1},
        {{L"BRIMLAIKE", L"Office VPN"}, 0},
        {{L"Office VPN", L"Home VPN", L"BRIMLAIKE"}, 2},
        {{L"Office VPN", L"Home VPN"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.entries));
        std::vector<plat::HRASCONN> handles;
        for (const std::wstring& entry : c.entries)
            handles.push_back(simras::AddForeign(entry));
        CRasDial dial = Dialer();
        plat::HRASCONN found = 0;
        // GetState must report true exactly when a match exists, and return the handle of the
        // connection at the match index.
        EXPECT_EQ(c.match >= 0, dial.GetState(&found));
        if (c.match >= 0) {
            EXPECT_EQ(handles[static_cast<size_t>(c.match)], found);
        } else {
            EXPECT_EQ(SStringW(L"not find vpn"), dial.GetErrorText());
        }
        for (const std::wstring& entry : c.entries)
            EXPECT_EQ(1, simras::Drop(entry));
    }
}

TEST_F(RasDial, HangUpWaitsUntilTheConnectionIsGone) {
    // The connection lingers after the hang-up request, so HangUp has to wait until it has gone
    // before returning.
    simras::SetHangUpLinger(3);
    CRasDial dial = Dialer();
    int error = 0;
    ASSERT_TRUE(Dial(dial, error));
    EXPECT_EQ(0u, dial.HangUp());
    EXPECT_EQ(0u, dial.GetHandle());
    EXPECT_TRUE(simras::List().empty());
    EXPECT_EQ(0u, dial.HangUp());  // nothing left to hang up
}

}  // namespace
