// The main window's push channel against the devserver's push server: the announcement, the
// heartbeat, a notice, the kicks, and a malformed frame and one with invalid UTF-8 that are
// skipped while the channel goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/user_state.h"
#include "core/core_states.h"
#include "devserver/push_messages.h"
#include "main_fixture.h"
#include "service/notice_info.h"

namespace maintest {
namespace {

class MainPush : public MainDlgTest {
protected:
    KitSetupOptions::Display KitDisplay() const override {
        return KitSetupOptions::Display::kHeadless;
    }
    void SetUp() override {
        MainDlgTest::SetUp();
        noticeView.SetHandler(testsupport::kOnNotice, [this](intptr_t, intptr_t value) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_titles.push_back(reinterpret_cast<const NoticeInfo*>(value)->title);
            return 0;
        });
        LogIn();
        OpenMain();
        ASSERT_TRUE(PumpUntil([this] { return Received("\"online\"") == 1; }));
    }
    size_t Received(const std::string& part) {
        size_t n = 0;
        for (const std::string& frame : dev->Push().Received())
            n += frame.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Sends a heartbeat and waits for its answer (the channel still works).
    void ExpectHeartbeatAnswered() {
        const size_t before = Received("\"index\"");
        dev->Push().PushText(devserver::PushHeartbeatFrame());
        EXPECT_TRUE(PumpUntil([&] { return Received("\"index\"") == before + 1; }));
    }
    std::vector<SOUI::SStringW> Titles() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_titles;
    }

    std::mutex m_lock;
    std::vector<SOUI::SStringW> m_titles;
};

TEST_F(MainPush, HeartbeatIsAnsweredWithTheTokenAndTheTunnelState) {
    ExpectHeartbeatAnswered();
    EXPECT_EQ(g_strPushToken, SOUI::SStringW(L"push-token-1"));
    bool found = false;
    for (const std::string& frame : dev->Push().Received())
        if (frame.find("\"index\"") != std::string::npos) {
            found = true;
            EXPECT_NE(frame.find("\"push-token-1\""), std::string::npos) << frame;
            EXPECT_NE(frame.find("\"is_connecting\" : 0"), std::string::npos) << frame;
        }
    EXPECT_TRUE(found);
}

TEST_F(MainPush, BadFramesAreSkippedAndTheChannelGoesOn) {
    dev->Push().PushText("this is no JSON");
    ExpectHeartbeatAnswered();
    // A lone surrogate escape decodes to no valid text.
    dev->Push().PushText("{\"code\":1,\"data\":{\"title\":\"\\ud800\"}}");
    ExpectHeartbeatAnswered();
    // Invalid UTF-8: the WebSocket layer refuses it in a text frame, so it is handed to the
    // receive thread's queue as the transport would.
    Core().AddPushMessages({std::string("{\"code\":1,\"data\":{\"title\":\"\xc3\x28\xff\"}}")});
    g_bPushMessagePending = 1;
    ASSERT_TRUE(PumpUntil([this] { return Core().GetPushMessages().empty(); }));
    ExpectHeartbeatAnswered();
    dev->Push().PushText("{\"code\":5}");  // an unexpected code
    ExpectHeartbeatAnswered();
    EXPECT_TRUE(Main().IsPushThreadRunning());
}

TEST_F(MainPush, NoticeGoesToTheNoticeWindow) {
    devserver::PushNotice notice;
    notice.title = "\xe7\xbb\xb4\xe6\x8a\xa4\xe9\x80\x9a\xe7\x9f\xa5";  // 维护通知
    dev->Push().PushText(devserver::PushNoticeFrame(notice));
    // The notices of the log-in may reach the window before or after it.
    ASSERT_TRUE(PumpUntil([this] {
        const auto titles = Titles();
        return std::find(titles.begin(), titles.end(), SOUI::SStringW(L"维护通知")) != titles.end();
    }));
}

TEST_F(MainPush, PasswordChangeKickShowsTheOffLineWindowAlways) {
    dev->Push().PushText(devserver::PushKickFrame("CHANGE_password"));
    ASSERT_TRUE(PumpUntil([this] { return Called("Offline"); }));
    EXPECT_EQ(g_bPasswordChangedKick.load(), 1);
    EXPECT_EQ(g_strOfflineTip, SOUI::SStringW(L"您当前密码已经被修改,请重新登录"));
    EXPECT_EQ(g_nMainWndTop.load(), Main().GetWindowRect().top);
}

TEST_F(MainPush, OtherDeviceKickActsOnlyWhileConnected) {
    dev->Push().PushText(devserver::PushKickFrame("offline"));
    ExpectHeartbeatAnswered();  // the kick was handled before the heartbeat
    EXPECT_FALSE(Called("Offline200"));
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    ASSERT_TRUE(PumpUntil(
        [this] { return g_bConnected != 0 && Core().GetState() == CONN_STATE_CONNECTED; }));
    dev->Push().PushText(devserver::PushKickFrame("offline"));
    ASSERT_TRUE(PumpUntil([this] { return Called("Offline200"); }));
    ASSERT_TRUE(PumpUntil([this] { return Text(L"name_main_one_key_IP_btn") == "一键换IP"; }));
}

}  // namespace
}  // namespace maintest
