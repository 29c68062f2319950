// The notice pop-up: sliding up from the work area's corner, texts replaced in place, the link
// and the do-not-remind box.
#include <algorithm>
#include <atomic>
#include <thread>

#include "common/ini_file.h"
#include "login_fixture.h"
#include "platform/config.h"
#include "service/notice_info.h"
#include "ui/shell/notice/notice_wnd.h"

namespace logintest {
namespace {

using namespace SOUI;

class NoticePopUp : public LoginRoadTest {
protected:
    void SetUp() override {
        LoginRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        // A screen whose taskbar is at the left: the pop-up still goes to the bottom right of
        // the work area the platform gives.
        plat::PlatformConfig config = plat::Config();
        const LONG workArea[4] = {60, 0, 1280, 760};
        std::copy(workArea, workArea + 4, config.workArea);
        plat::SetConfig(config);
        wnd = std::make_unique<CNoticeWnd>();
        ASSERT_NE(wnd->Create(0), 0u);
        wnd->SendMessage(WM_INITDIALOG);
        wnd->CenterWindow();
        wnd->ShowWindow(SW_HIDE);
    }
    void TearDown() override {
        wnd.reset();
        LoginRoadTest::TearDown();
    }
    // Hands a notice to the view from a worker, as the poller and the push thread do.
    void Push(const wchar_t* title, const wchar_t* content, const wchar_t* url) {
        NoticeInfo notice;
        notice.title = title;
        notice.content = content;
        notice.url = url;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            wnd->OnNotice(0, reinterpret_cast<intptr_t>(&notice));
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        worker.join();
    }
    std::wstring Shown(const wchar_t* name) { return driver->GetText(*wnd, name).str(); }

    std::unique_ptr<CNoticeWnd> wnd;
};

TEST_F(NoticePopUp, SlidesUpInTheCornerAndUpdatesInPlace) {
    EXPECT_EQ(CClientFacade::GetInstance()->GetCore() != nullptr, true);
    const wchar_t* content =
        L"本周六凌晨两点到四点系统维护，期间无法连接，请提前下线并保存好您的工作。";
    Push(L"维护通知", content, L"https://example.invalid/n1");
    EXPECT_TRUE(wnd->IsWindowVisible());
    const CRect rc = wnd->GetWindowRect();
    EXPECT_EQ(rc.left, 1280 - 316 - 20);
    EXPECT_EQ(rc.top, 760 - 216);
    ASSERT_EQ(wnd->GetAnimations().size(), 1u);
    EXPECT_EQ(wnd->GetAnimations()[0].ms, 200u);
    EXPECT_EQ(wnd->GetAnimations()[0].flags, 0x40008u);
    EXPECT_EQ(Shown(L"txt_title"), L"维护通知");
    EXPECT_EQ(Shown(L"edit_content"), std::wstring(L"    ") + content);
    EXPECT_TRUE(LooksLike(*kit, *wnd, "notice_popup.png"));

    // A second notice while it shows: new texts and link, no new slide.
    Push(L"优惠", L"买一送一", L"");
    EXPECT_EQ(Shown(L"txt_title"), L"优惠");
    EXPECT_EQ(wnd->GetLink(), L"");
    EXPECT_EQ(wnd->GetAnimations().size(), 1u);
    // An empty link opens nothing.
    kit->App().GetRecordingUrlOpener().Clear();
    EXPECT_TRUE(driver->Click(*wnd, L"btn_see"));
    EXPECT_TRUE(kit->App().GetRecordingUrlOpener().Opened().empty());

    // Closed, the next one slides up again; its link opens from the button and the text.
    EXPECT_TRUE(driver->Click(*wnd, L"btn_close"));
    EXPECT_FALSE(wnd->IsWindowVisible());
    Push(L"通知", L"内容", L"https://example.invalid/n2");
    EXPECT_TRUE(wnd->IsWindowVisible());
    EXPECT_EQ(wnd->GetAnimations().size(), 2u);
    EXPECT_TRUE(driver->Click(*wnd, L"btn_see"));
    EXPECT_TRUE(driver->Click(*wnd, L"url_text"));
    EXPECT_EQ(
        kit->App().GetRecordingUrlOpener().Opened(),
        (std::vector<SStringW>{L"https://example.invalid/n2", L"https://example.invalid/n2"}));
    EXPECT_TRUE(wnd->IsWindowVisible()) << "the pop-up stays open";
}

TEST_F(NoticePopUp, DoNotRemindIsWrittenWhereThePollerReadsIt) {
    Push(L"通知", L"内容", L"");
    EXPECT_TRUE(driver->Click(*wnd, L"btn_tip"));
    EXPECT_EQ(CIniFile(L"config.dat").GetInt(L"NOTICE", L"TIP", -1), 1);
    EXPECT_EQ(CIniFile(L"https.dat").GetInt(L"NOTICE", L"TIP", -1), 1);
    EXPECT_TRUE(driver->Click(*wnd, L"btn_tip"));
    EXPECT_EQ(CIniFile(L"config.dat").GetInt(L"NOTICE", L"TIP", -1), 0);
    EXPECT_EQ(CIniFile(L"https.dat").GetInt(L"NOTICE", L"TIP", -1), 0);
}

}  // namespace
}  // namespace logintest
