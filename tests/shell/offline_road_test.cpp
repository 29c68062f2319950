// The off-line windows at the end of the roads that lead to them: a tunnel dropped under the
// simulation, a dial the system refuses with 691, and the push channel's kicks, each through the
// controller and the main window to the real COffLineWnd or COffLineWnd200 with its text.
#include <algorithm>
#include <memory>

#include "common/user_state.h"
#include "core/core_states.h"
#include "devserver/push_messages.h"
#include "main_fixture.h"
#include "platform/sim.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "ui/shell/offline/offline_wnd.h"
#include "ui/shell/view/view_messages.h"

namespace maintest {
namespace {

using namespace SOUI;

// The main window's children with the real off-line windows (the others are not needed here).
struct OfflineWindows {
    std::unique_ptr<COffLineWnd> offline;
    std::unique_ptr<COffLineWnd200> offline200;
    std::vector<int> memberPages;
};

class OfflineChildren : public IMainChildren {
public:
    explicit OfflineChildren(std::shared_ptr<OfflineWindows> windows)
        : m_windows(std::move(windows)) {}
    void CreateOtherWindows(HWND owner) override {
        m_windows->offline = std::make_unique<COffLineWnd>();
        m_windows->offline200 = std::make_unique<COffLineWnd200>(
            [pages = &m_windows->memberPages](int page) { pages->push_back(page); });
        Open(*m_windows->offline, owner);
        Open(*m_windows->offline200, owner);
    }
    void DestroyAll() override {
        m_windows->offline->DestroyWindow();
        m_windows->offline200->DestroyWindow();
    }
    void ShowOffline(HWND owner) override { m_windows->offline->ShowOffline(owner); }
    void HideOffline() override { m_windows->offline->ShowWindow(SW_HIDE); }
    void ShowOffline200(HWND owner) override { m_windows->offline200->ShowOffline(owner); }

private:
    static void Open(SHostWnd& wnd, HWND owner) {
        ASSERT_NE(wnd.Create(owner), 0u);
        wnd.SendMessage(WM_INITDIALOG, 0, 0);
        wnd.CenterWindow();
        wnd.ShowWindow(SW_HIDE);
    }
    std::shared_ptr<OfflineWindows> m_windows;
};

class OfflineRoad : public MainDlgTest {
protected:
    KitSetupOptions::Display KitDisplay() const override {
        return KitSetupOptions::Display::kHeadless;
    }
    void SetUp() override {
        MainDlgTest::SetUp();
        if (HasFatalFailure())
            return;
        SetMainChildrenFactory(
            [windows = windows] { return std::make_unique<OfflineChildren>(windows); });
        LogIn();
        OpenMain();
    }
    void TearDown() override {
        plat::SetTimeScale(0);
        MainDlgTest::TearDown();
    }
    void Connect() {
        ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
        ASSERT_TRUE(PumpUntil([this] { return Shown(L"name_main_sucess") && g_bConnected; }));
        ASSERT_TRUE(PumpUntil([] { return !plat::sim::ras::List().empty(); }));
    }
    COffLineWnd& Offline() { return *windows->offline; }
    COffLineWnd200& Offline200() { return *windows->offline200; }
    std::string OfflineText() {
        return plat::WideToUtf8(Driver().GetText(Offline(), L"maintipText").str());
    }
    // The window shows above the main window, at its place beside the main window's corner,
    // raised where it would lie over the connect button so that it ends above it.
    void ExpectShownOverTheMainWindow(SHostWnd& wnd, int dx, int dy) {
        EXPECT_TRUE(wnd.IsWindowVisible());
        EXPECT_TRUE(wnd.IsTopmost());
        const CRect main = Main().GetWindowRect();
        const SWindow* button = Main().FindChildByName(L"name_main_one_key_IP_btn");
        ASSERT_NE(button, nullptr);
        const LONG buttonTop = main.top + button->GetWindowRect().top;
        const CRect rc = wnd.GetWindowRect();
        EXPECT_EQ(rc.TopLeft(),
                  CPoint(main.left + dx, std::min(main.top + dy, buttonTop - rc.Height())));
    }

    std::shared_ptr<OfflineWindows> windows = std::make_shared<OfflineWindows>();
};

TEST_F(OfflineRoad, DroppedTunnelShowsItsTextAndOkGoesBackToTheMainWindow) {
    Connect();
    // The link monitor looks once per two-minute cycle: simulated time runs faster for it.
    plat::SetTimeScale(0.01);
    for (const auto& c : plat::sim::ras::List())
        plat::sim::ras::Drop(c.entryName);
    const bool shown = PumpUntil([this] { return Offline().IsWindowVisible(); }, 60000);
    plat::SetTimeScale(0);
    ASSERT_TRUE(shown);
    ExpectShownOverTheMainWindow(Offline(), 23, 247);
    EXPECT_EQ(OfflineText(), "检测到代理断开，请更换模式重新连接 谢谢!");
    EXPECT_EQ(g_bConnected.load(), 0);

    ASSERT_TRUE(Driver().Click(Offline(), L"btn_close"));
    EXPECT_FALSE(Offline().IsWindowVisible());
    EXPECT_FALSE(Offline200().IsWindowVisible());
}

TEST_F(OfflineRoad, RefusedDialShowsTheCodeOfItsEvent) {
    plat::sim::ras::FailNextDial(691);
    ASSERT_TRUE(Driver().Click(Main(), L"name_main_one_key_IP_btn"));
    ASSERT_TRUE(PumpUntil([this] { return Offline().IsWindowVisible(); }, 60000));
    ExpectShownOverTheMainWindow(Offline(), 23, 247);
    EXPECT_EQ(OfflineText(), "错误码: 691 请选择其他模式尝试");

    // The text follows the code the event carries, whatever another dial left behind.
    Offline().ShowWindow(SW_HIDE);
    g_nLastDialError = 691;
    Main().SendMessage(WM_VIEW_CONNECTION, CONN_STATE_FAILED, 800);
    EXPECT_TRUE(Offline().IsWindowVisible());
    EXPECT_EQ(OfflineText(), "错误码: 800 请选择其他模式尝试");
}

TEST_F(OfflineRoad, PushKicksShowTheirWindows) {
    ASSERT_TRUE(PumpUntil([this] {
        for (const std::string& frame : dev->Push().Received()) {
            if (frame.find("\"online\"") != std::string::npos)
                return true;
        }
        return false;
    }));
    // Another device logged in while connected: the multi-device window, its link to the
    // member centre's password page.
    Connect();
    dev->Push().PushText(devserver::PushKickFrame("offline"));
    ASSERT_TRUE(PumpUntil([this] { return Offline200().IsWindowVisible(); }));
    ExpectShownOverTheMainWindow(Offline200(), 38, 187);
    EXPECT_FALSE(Offline().IsWindowVisible());
    ASSERT_TRUE(Driver().Click(Offline200(), L"link_change_passwd"));
    EXPECT_EQ(windows->memberPages, std::vector<int>{2});
    EXPECT_FALSE(Offline200().IsWindowVisible());

    // The password was changed elsewhere: the off-line window with its text.
    dev->Push().PushText(devserver::PushKickFrame("change_password"));
    ASSERT_TRUE(PumpUntil([this] { return Offline().IsWindowVisible(); }));
    ExpectShownOverTheMainWindow(Offline(), 23, 247);
    EXPECT_EQ(OfflineText(), "您当前密码已经被修改,请重新登录");
    EXPECT_EQ(g_bPasswordChangedKick.load(), 1);
}

}  // namespace
}  // namespace maintest
