// The off-line windows: placed over the main window, topmost, the text the event carried, and
// what their buttons do.
#include "common/user_state.h"
#include "login_fixture.h"
#include "ui/shell/offline/offline_wnd.h"

namespace logintest {
namespace {

using namespace SOUI;

// Fixture that gives each off-line window a visible owner at screen position (100, 100) and clears
// the shared globals that decide its text and what closing does. The expected corners follow from
// that origin: COffLineWnd at 100+23, 100+247 = (123, 347), and COffLineWnd200 at 100+38, 100+187
// = (138, 287).
class OfflineWindows : public LoginRoadTest {
protected:
    void SetUp() override {
        LoginRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        owner = std::make_unique<SHostWnd>(L"LAYOUT:xml_offline");  // stands in for the main window
        ASSERT_NE(owner->Create(0, 100, 100), 0u);
        owner->ShowWindow(SW_SHOW);
        // These globals are set to the owner's own origin, so the expected positions come out the
        // same whether the window places itself from the globals or from the owner handle.
        g_nMainWndLeft = 100;
        g_nMainWndTop = 100;
        g_bPasswordChangedKick = 0;
    }
    void TearDown() override {
        // Cleared again after the test so that a kick left set here does not change how closing
        // behaves in later tests.
        g_bPasswordChangedKick = 0;
        g_strOfflineTip = L"";
        owner.reset();
        LoginRoadTest::TearDown();
    }
    template <class T>
    void Open(T& wnd) {
        ASSERT_NE(wnd.Create(owner->GetHostHwnd()), 0u);
        wnd.SendMessage(WM_INITDIALOG);
        wnd.CenterWindow();
        wnd.ShowWindow(SW_HIDE);
    }
    // Clicks the shown control of that name (both buttons are "btn_close").
    void ClickNth(SHostWnd& wnd, const wchar_t* name, int nth) {
        // Counts matching names in depth-first pre-order, so nth is zero-based: with nth 1 the
        // first "btn_close" is skipped and the second is clicked.
        int seen = 0;
        std::function<SWindow*(SWindow&)> find = [&](SWindow& w) -> SWindow* {
            for (int i = 0; i < w.GetChildrenCount(); ++i) {
                SWindow* c = w.GetChild(i);
                if (SStringW(c->GetName()) == name && seen++ == nth)
                    return c;
                if (SWindow* f = find(*c))
                    return f;
            }
            return nullptr;
        };
        SWindow* target = find(wnd);
        // Being inside a helper, this fatal assertion returns only from ClickNth, and the test
        // goes on.
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(driver->ClickWindow(target));
    }

    std::unique_ptr<SHostWnd> owner;
};

TEST_F(OfflineWindows, OfflineShowsTheEventsTextOverTheMainWindowAndCloses) {
    COffLineWnd wnd;
    Open(wnd);
    EXPECT_EQ(wnd.IsInitialised(), 1);
    // Each pass reopens the window and closes it with a different one of its two "btn_close"
    // buttons.
    for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(button);
        // The tip is set again before each showing, because ShowOffline takes the text from it.
        g_strOfflineTip = L"连接失败，错误码：691";
        wnd.ShowOffline(owner->GetHostHwnd());
        EXPECT_TRUE(wnd.IsWindowVisible());
        EXPECT_TRUE(wnd.IsTopmost());
        EXPECT_EQ(wnd.GetWindowRect().TopLeft(), CPoint(123, 347));
        EXPECT_EQ(driver->GetText(wnd, L"maintipText"), L"连接失败，错误码：691");
        if (button == 0) {
            // Only the first pass is compared with the screenshot, because both passes show the
            // same window.
            EXPECT_TRUE(LooksLike(*kit, wnd, "offline.png"));
        }
        ClickNth(wnd, L"btn_close", button);
        EXPECT_FALSE(wnd.IsWindowVisible());
    }
}

TEST_F(OfflineWindows, AfterAPasswordChangeClosingRestartsOrJustHidesWhenItCannot) {
    COffLineWnd wnd;
    Open(wnd);
    // With the kick flag set, the second close button tries a restart before it hides the window.
    g_bPasswordChangedKick = 1;
    g_strOfflineTip = L"您当前密码已经被修改,请重新登录";
    wnd.ShowOffline(owner->GetHostHwnd());
    // The program file of this folder does not exist: the restart fails and the window hides.
    ClickNth(wnd, L"btn_close", 1);
    EXPECT_FALSE(wnd.IsWindowVisible());
}

TEST_F(OfflineWindows, MultiDeviceKickLeadsToThePasswordPage) {
    std::vector<int> pages;
    COffLineWnd200 wnd([&pages](int page) { pages.push_back(page); });
    Open(wnd);
    wnd.ShowOffline(owner->GetHostHwnd());
    EXPECT_TRUE(wnd.IsWindowVisible());
    EXPECT_TRUE(wnd.IsTopmost());
    const CRect rc = wnd.GetWindowRect();
    // The window is 300 by 200, and its corner is the owner's origin plus (38, 187).
    EXPECT_EQ(rc, CRect(138, 287, 438, 487));
    EXPECT_TRUE(LooksLike(*kit, wnd, "offline200.png"));

    EXPECT_TRUE(driver->Click(wnd, L"link_change_passwd"));
    EXPECT_EQ(pages, std::vector<int>{2});
    EXPECT_FALSE(wnd.IsWindowVisible());

    wnd.ShowOffline(owner->GetHostHwnd());
    ClickNth(wnd, L"btn_close", 1);
    EXPECT_FALSE(wnd.IsWindowVisible());
    // Closing does not call the page callback, so only the earlier link click is recorded.
    EXPECT_EQ(pages.size(), 1u);
}

}  // namespace
}  // namespace logintest
