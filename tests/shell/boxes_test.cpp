// The program's modal boxes: every page of the message box, the stop-to-exit
// prompt and the back box, with their texts and results, driven through the
// kit's UI driver (a modal box is answered by a hook when its loop goes idle).
#include <memory>
#include <string>
#include <vector>

#include "boxes_fixture.h"
#include "kit/sedit.h"
#include "kit/smenu.h"
#include "kit/smessage_box.h"
#include "kit/stab_ctrl.h"
#include "service/api_urls.h"
#include "ui/shell/boxes/back_box.h"
#include "ui/shell/boxes/tip_box.h"
#include "ui/shell/boxes/tip_box314.h"
#include "ui/shell/boxes/tip_wnd.h"
#include "ui/shell/boxes/url_box.h"

namespace ctrls_test {
namespace {

using namespace SOUI;

class BoxesTest : public BoxesFixture {
protected:
    // A runner a test set captures its locals; a later box must not call it.
    void TearDown() override {
        CTipBox::SetMemberCentreRunner(nullptr);
        BoxesFixture::TearDown();
    }
};

// Each kind selects its own page of tab_tip_main. The selected page's texts always begin with the
// box title, which is why want starts with it. The window size is the same for every kind.
TEST_F(BoxesTest, MessageBoxShowsThePageOfItsKind) {
    struct Case {
        int kind;
        const wchar_t* pageTitle;
        std::vector<std::wstring> texts;  // shown on the page, besides the title
    };
    const Case cases[] = {
        {TIPBOX_PASS_ERROR,
         L"pass_error",
         {L"用户名或密码错误，", L"请检查拼写。", L"再试一次", L"找回密码"}},
        {TIPBOX_MESSAGE, L"register", {L"账号已在别处登录", L"确定"}},
        {TIPBOX_FORCE_UPDATE,
         L"qiang_updater",
         {L"当前版本已不支持！", L"请重启客户端选择自动更新", L"若自动更新失败", L"请访问官网：",
          L"重新下载"}},
        {TIPBOX_VIOLATION, L"weigui", {L"您的账号涉嫌违规操作，请", L"联系客服"}},
        {TIPBOX_EXPIRED, L"guoqi", {L"对不起，您的会员已过期！", L"立即充值"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::wstring> shown;
        SStringW pageTitle;
        CRect rc;
        driver->OnNextModal([&](SHostDialog& dlg) {
            rc = dlg.GetWindowRect();
            auto* tab = dlg.FindChildByName2<STabCtrl>(L"tab_tip_main");
            ASSERT_NE(tab, nullptr);
            pageTitle = tab->GetItem(tab->GetCurSel())->GetTitle();
            shown = PageTexts(*tab->GetItem(tab->GetCurSel()));
            Press(dlg, L"btn_close");
        });
        // Every kind gets the same text, but only the TIPBOX_MESSAGE case expects it among the
        // shown texts. The other pages show their own fixed wording.
        CTipBox box(c.kind, L"账号已在别处登录");
        // btn_close ends every kind with IDCANCEL.
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        EXPECT_EQ(pageTitle, c.pageTitle);
        EXPECT_EQ(rc.Size(), CSize(312, 184));
        std::vector<std::wstring> want{L"提示"};
        want.insert(want.end(), c.texts.begin(), c.texts.end());
        EXPECT_EQ(shown, want);
    }
}

TEST_F(BoxesTest, MessageBoxKindOneShowsItsTextAndEndsByButtonOrCommandId) {
    struct Case {
        const wchar_t* text;
        const wchar_t* press;  // a control name, or "#1" / "#2" for a command from that id
        INT_PTR result;
    };
    const Case cases[] = {
        {L"两次输入的密码不一致", L"btn_OK", IDOK},
        {L"", L"btn_OK", IDOK},  // an empty text: an empty line
        {L"服务器繁忙", L"btn_close", IDCANCEL},
        {L"服务器繁忙", L"#1", IDOK},
        {L"服务器繁忙", L"#2", IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.text) << " " << std::wstring(c.press));
        // Starts non-empty, so the empty-text case passes only if the hook really read an empty
        // label.
        SStringW tip = L"unset";
        driver->OnNextModal([&](SHostDialog& dlg) {
            tip = driver->GetText(dlg, L"register_tip");
            Press(dlg, c.press);
        });
        CTipBox box(TIPBOX_MESSAGE, c.text);
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(tip, c.text);
    }
}

// Only the btn_OK click calls the runner. A command from id 1 also ends with IDOK but runs
// nothing, so the runner is tied to the button and not to the IDOK result.
TEST_F(BoxesTest, ExpiredBoxRunsTheMemberCentreBeforeItEnds) {
    int runs = 0;
    bool boxOpenMeanwhile = false;
    CTipBox* running = nullptr;
    CTipBox::SetMemberCentreRunner([&] {
        ++runs;
        // Checked from inside the runner. It is true only if the outer box still exists and is
        // still in its modal loop when the member centre starts.
        boxOpenMeanwhile = running && running->IsWindow() && running->IsModalRunning();
        // The member centre is itself modal: here a message box stands in for it.
        driver->OnNextModal([this](SHostDialog& dlg) { Press(dlg, L"btn_OK"); });
        CTipBox inner(TIPBOX_MESSAGE, L"会员中心");
        EXPECT_EQ(inner.DoModal(), IDOK);
    });
    struct Case {
        const wchar_t* press;
        INT_PTR result;
        int runs;
    };
    const Case cases[] = {
        {L"btn_OK", IDOK, 1}, {L"btn_close", IDCANCEL, 0}, {L"#1", IDOK, 0}, {L"#2", IDCANCEL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.press));
        runs = 0;
        boxOpenMeanwhile = false;
        driver->OnNextModal([&](SHostDialog& dlg) { Press(dlg, c.press); }, L"LAYOUT:XML_TIPBOX");
        CTipBox box(TIPBOX_EXPIRED, L"");
        // Set before DoModal so the runner can look at the box while the box's own loop is
        // running.
        running = &box;
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(boxOpenMeanwhile, c.runs > 0);
    }
    // Without a member centre the button only ends the box.
    CTipBox::SetMemberCentreRunner(nullptr);
    driver->OnNextModal([this](SHostDialog& dlg) { Press(dlg, L"btn_OK"); });
    CTipBox box(TIPBOX_EXPIRED, L"");
    // With no runner, btn_OK still returns IDOK and opens nothing.
    EXPECT_EQ(box.DoModal(), IDOK);
}

TEST_F(BoxesTest, TallMessageBoxEndsWithItsButtons) {
    const std::pair<const wchar_t*, INT_PTR> cases[] = {
        {L"btn_OK", IDOK}, {L"btn_OK_time", IDOK}, {L"btn_close", IDCANCEL}};
    for (const auto& [press, result] : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(press));
        CSize size;
        // The init-capture copies the structured binding. A C++17 lambda cannot capture a
        // structured binding by name.
        driver->OnNextModal([&, press = press](SHostDialog& dlg) {
            size = dlg.GetWindowRect().Size();
            Press(dlg, press);
        });
        CTipBox314 box(TIPBOX_EXPIRED, L"");
        EXPECT_EQ(box.DoModal(), result);
        // Taller than CTipBox's 312x184, with the same width.
        EXPECT_EQ(size, CSize(312, 314));
    }
}

// The prompt's rectangle is the given corner shifted by 38 right and 237 down, at 300x100. For
// example, top 80 and left 100 give (138, 317, 438, 417).
TEST_F(BoxesTest, StopPromptSitsAtTheMainWindowsCornerAndAnswers) {
    struct Case {
        int top, left;
        const wchar_t* press;  // "no" is the second "btn_close1"
        INT_PTR result;
    };
    const Case cases[] = {
        {80, 100, L"btn_close", IDOK}, {400, 900, L"btn_close1", IDCANCEL}, {0, 0, L"no", IDCANCEL},
        {10, 20, L"#1", IDOK},         {10, 20, L"#2", IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.press));
        CRect rc;
        bool topmost = false;
        SStringW text;
        int page = -1;
        int gap = -1;
        driver->OnNextModal([&](SHostDialog& dlg) {
            rc = dlg.GetWindowRect();
            // Counts only if the box is also visible, not merely flagged topmost.
            topmost = dlg.IsTopmost() && dlg.IsWindowVisible();
            text = driver->GetText(dlg, L"maintipText");
            page = dlg.FindChildByName2<STabCtrl>(L"tab_tip_main")->GetCurSel();
            // The no button sits 30 px right of the yes button.
            gap = NthByName(dlg, L"btn_close1", 1)->GetWindowRect().left -
                  NthByName(dlg, L"btn_close", 0)->GetWindowRect().right;
            // Two windows are named btn_close1, and Press would click the first visible one. So
            // "no" clicks the second match directly.
            if (std::wstring(c.press) == L"no")
                driver->ClickWindow(NthByName(dlg, L"btn_close1", 1));
            else
                Press(dlg, c.press);
        });
        CTipWnd prompt(c.top, c.left);
        EXPECT_EQ(prompt.DoModal(), c.result);
        EXPECT_EQ(rc, CRect(c.left + 38, c.top + 237, c.left + 38 + 300, c.top + 237 + 100));
        EXPECT_TRUE(topmost);
        // The prompt uses page 1 of the same tab control the message box uses.
        EXPECT_EQ(page, 1);
        EXPECT_EQ(gap, 30);
        EXPECT_EQ(text, L"停止代理才能退出，是否停止代理");
    }
}

TEST_F(BoxesTest, BackBoxPagesAnswerAndOnlyTheDownloadButtonOpensThePage) {
    SRecordingUrlOpener& urls = app->GetRecordingUrlOpener();
    struct Case {
        int page;
        const wchar_t* text;
        const wchar_t* press;
        INT_PTR result;
        bool opens;
    };
    // Indexed by c.page, so the test relies on the BACKBOX_ kinds being 0, 1 and 2 in this order.
    const wchar_t* const pageTitles[] = {L"game_back", L"自动更新", L"自动更新失败"};
    const Case cases[] = {
        {BACKBOX_UPDATE_AVAILABLE, L"检测到程序需要自动更新，是否更新", L"btn_updater_ok", IDOK,
         false},
        {BACKBOX_UPDATE_AVAILABLE, L"检测到程序需要自动更新，是否更新", L"btn_updater_cancle",
         IDCANCEL, false},
        {BACKBOX_UPDATE_FAILED, L"自动更新失败，建议到官网重新下载覆盖", L"btn_gameback_ok", IDOK,
         true},
        {BACKBOX_UPDATE_FAILED, L"自动更新失败，建议到官网重新下载覆盖", L"btn_updater_cancle",
         IDCANCEL, false},
        {BACKBOX_STOP_PROXY, L"正在代理，是否停止代理", L"btn_gameback_cancle", IDCANCEL, false},
        {BACKBOX_STOP_PROXY, L"正在代理，是否停止代理", L"btn_gameback_ok", IDOK, true},
        {BACKBOX_UPDATE_FAILED, L"自动更新失败，建议到官网重新下载覆盖", L"#1", IDOK, false},
        {BACKBOX_UPDATE_FAILED, L"自动更新失败，建议到官网重新下载覆盖", L"#2", IDCANCEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << std::wstring(c.press));
        // Cleared per case, so Opened reports only what this box opened.
        urls.Clear();
        std::vector<std::wstring> shown;
        SStringW title;
        driver->OnNextModal([&](SHostDialog& dlg) {
            title = dlg.GetTitle();
            auto* tab = dlg.FindChildByName2<STabCtrl>(L"tab_back_main");
            ASSERT_NE(tab, nullptr);
            EXPECT_EQ(tab->GetCurSel(), c.page);
            STabPage* page = tab->GetItem(c.page);
            // The page tested is the one the box was constructed with, and the tab must have
            // selected it.
            EXPECT_EQ(page->GetTitle(), pageTitles[c.page]);
            shown = PageTexts(*page);
            // OK at 170,117 and cancel at 110,117 inside the tab control (8 px in).
            const CPoint origin = tab->GetWindowRect().TopLeft();
            // A 372x216 box with the tab inset 8 px on each side gives (8, 8, 364, 208).
            EXPECT_EQ(tab->GetWindowRect(), CRect(8, 8, 372 - 8, 216 - 8));
            std::vector<CPoint> buttons;
            // Only direct imgbtn children count, in child order. The OK button comes before
            // cancel, with positions measured from the tab's corner.
            for (int i = 0; i < page->GetChildrenCount(); ++i)
                if (page->GetChild(i)->IsClass(L"imgbtn")) {
                    const CRect rc = page->GetChild(i)->GetWindowRect();
                    buttons.emplace_back(rc.left - origin.x, rc.top - origin.y);
                }
            EXPECT_EQ(buttons, (std::vector<CPoint>{{170, 117}, {110, 117}}));
            Press(dlg, c.press);
        });
        CBackBox box(c.page);
        EXPECT_EQ(box.DoModal(), c.result);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], c.text);
        EXPECT_EQ(title, app->GetString(L"title"));
        // The download page opens only for btn_gameback_ok. The "#1" case ends with IDOK yet opens
        // nothing, so opening follows the click and not the result.
        EXPECT_EQ(urls.Opened(),
                  c.opens ? std::vector<SStringW>{GetDownloadPageUrl()} : std::vector<SStringW>{});
    }
    // Makes sure the expected address is not empty, so the comparisons above actually check
    // something.
    EXPECT_NE(GetDownloadPageUrl().Find(L"/download"), -1);
}

TEST_F(BoxesTest, BoxesNestInAModalBox) {
    // The update question asks, over it the message box; each ends on its own.
    INT_PTR inner = 0;
    // The outer hook is limited to the back box's layout. Inside it, the inner box's hook is armed
    // before the inner box is opened.
    driver->OnNextModal(
        [&](SHostDialog& outer) {
            driver->OnNextModal([this](SHostDialog& dlg) { Press(dlg, L"btn_OK"); },
                                L"LAYOUT:XML_TIPBOX");
            CTipBox box(TIPBOX_MESSAGE, L"网络错误");
            // The outer dialog's window is passed as owner. DoModal returns before the outer box
            // is pressed, so the inner box ends first while the outer box stays modal.
            inner = box.DoModal(outer.m_hWnd);
            EXPECT_TRUE(outer.IsModalRunning());
            Press(static_cast<SHostDialog&>(outer), L"btn_updater_cancle");
        },
        L"LAYOUT:XML_BACKBOX");
    CBackBox box(BACKBOX_UPDATE_AVAILABLE);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    EXPECT_EQ(inner, IDOK);
}

// The kit's own message box as the program sets it up: its buttons speak the program's
// language, and it answers with the button pressed.
TEST_F(BoxesTest, KitMessageBoxSpeaksTheProgramsLanguage) {
    // Uses a modal hook for the kit's message box instead of OnNextModal. A screenshot is compared
    // only when a golden name is given.
    struct Case {
        UINT type;
        const wchar_t* text;
        const wchar_t* caption;
        std::vector<std::wstring> buttons;  // shown, in tree order
        const wchar_t* press;
        int result;
        const char* golden;  // null: no screenshot
    };
    const Case cases[] = {
        {MB_OK,
         L"本地文件brimla.dat丢失,请重新更新客户端！",
         L"棱枫代理",
         {L"确定"},
         L"btn_ok",
         IDOK,
         "boxes_kit_msgbox_ok.png"},
        {MB_OKCANCEL,
         L"网络错误",
         L"支付",
         {L"确定", L"取消"},
         L"btn_cancel",
         IDCANCEL,
         "boxes_kit_msgbox_okcancel.png"},
        {MB_RETRYCANCEL, L"网络错误", L"支付", {L"重试", L"取消"}, L"btn_retry", IDRETRY, nullptr},
        // A refused start with Windows.
        {MB_OK,
         L"当前运行的不是安装的客户端,不能随系统启动",
         L"",
         {L"确定"},
         L"btn_ok",
         IDOK,
         "boxes_kit_msgbox_autostart.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::wstring> buttons;
        SStringW title;
        SStringW text;
        app->AddModalHook(SModalInfo::kMessageBox, [&](const SModalInfo& info) -> INT_PTR {
            SHostDialog& dlg = *info.dialog;
            title = driver->GetText(dlg, L"msgtitle");
            text = driver->GetText(dlg, L"msgtext");
            // Buttons are gathered in the fixed order ok, retry, cancel, skipping any that are not
            // shown. The expected lists follow that order.
            for (const wchar_t* name : {L"btn_ok", L"btn_retry", L"btn_cancel"})
                if (SWindow* btn = FindShown(dlg, name))
                    buttons.push_back(btn->GetWindowText().str());
            if (c.golden) {
                SAutoRefPtr<SBitmap> shot = Shot(dlg);
                EXPECT_TRUE(shot && MatchesGolden(*shot, c.golden));
            }
            Press(dlg, c.press);
            return 0;
        });
        // Opened with no owner. The result is the id of the button pressed.
        EXPECT_EQ(SMessageBox(0, c.text, c.caption, c.type), c.result);
        EXPECT_EQ(title, c.caption);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(buttons, c.buttons);
    }
}

// The address box: the page's address in a read-only edit, all of it selected from its start,
// so Ctrl+C or the edit's menu copies it; typing changes nothing.
TEST_F(BoxesTest, UrlBoxShowsTheAddressSelectedToCopy) {
    // The percent escapes must reach the edit verbatim: text is compared against this exact
    // string.
    const SStringW url = L"https://www.brimla.example/help?from=client&topic=%E8%BF%9E%E6%8E%A5";
    struct Case {
        const wchar_t* press;
        INT_PTR result;
    };
    // A button pressed, or Enter and Escape from the edit, which has the focus.
    for (const Case& c : {Case{L"url_ok", IDOK}, Case{L"url_close", IDCANCEL}, Case{L"enter", IDOK},
                          Case{L"escape", IDCANCEL}}) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.press));
        std::vector<std::wstring> shown;
        SStringW text;
        SStringW title;
        driver->OnNextModal(
            [&](SHostDialog& dlg) {
                title = dlg.GetTitle();
                shown = PageTexts(dlg);
                auto* edit = dlg.FindChildByName2<SEdit>(L"url_text");
                ASSERT_NE(edit, nullptr);
                text = edit->GetWindowText();
                EXPECT_TRUE(edit->IsReadOnly());
                EXPECT_TRUE(edit->IsFocused());
                EXPECT_TRUE(edit->IsAllSelected());
                EXPECT_EQ(edit->GetCaretPos(), 0);
                EXPECT_EQ(edit->GetScrollPos(), 0);
                // The clipboard is emptied before each copy, so a match proves this copy wrote it.
                app->GetMemClipboard().SetUnicodeText(L"");
                EXPECT_TRUE(driver->Key(dlg, L"ctrl+c"));
                EXPECT_EQ(app->GetMemClipboard().GetText(), url);
                // Typing, deleting and cutting change nothing (the click moved the caret).
                EXPECT_TRUE(driver->Type(dlg, L"url_text", L"x"));
                EXPECT_FALSE(edit->IsAllSelected());
                driver->Key(dlg, L"back");
                driver->Key(dlg, L"ctrl+a");
                driver->Key(dlg, L"ctrl+x");
                driver->Key(dlg, L"delete");
                EXPECT_EQ(edit->GetWindowText(), url);
                // The edit's menu: select all (5), then copy (2).
                driver->Key(dlg, L"end");
                app->GetMemClipboard().SetUnicodeText(L"");
                driver->OnNextMenu([](const std::vector<SMenuItemInfo>&) { return 5u; });
                EXPECT_TRUE(driver->RightClick(dlg, L"url_text"));
                EXPECT_TRUE(edit->IsAllSelected());
                driver->OnNextMenu([](const std::vector<SMenuItemInfo>&) { return 2u; });
                EXPECT_TRUE(driver->RightClick(dlg, L"url_text"));
                EXPECT_EQ(app->GetMemClipboard().GetText(), url);
                EXPECT_EQ(edit->GetWindowText(), url);
                // The rfind-at-0 check tests for a prefix. Names starting with url_ are buttons,
                // and the rest are key names sent to the still-focused edit.
                if (std::wstring(c.press).rfind(L"url_", 0) == 0) {
                    Press(dlg, c.press);
                } else {
                    EXPECT_TRUE(edit->IsFocused());
                    EXPECT_TRUE(driver->Key(dlg, c.press));
                }
            },
            L"LAYOUT:XML_URLBOX");
        CUrlBox box(url);
        EXPECT_EQ(box.DoModal(), c.result);
        EXPECT_EQ(title, L"提示");
        // The close button adds no text here: the shown texts are the title, the prompt, the
        // address and the OK label.
        EXPECT_EQ(shown, (std::vector<std::wstring>{
                             L"提示", L"无法打开浏览器，请复制下面的网址，在浏览器中打开：",
                             url.str(), L"确定"}));
        EXPECT_EQ(text, url);
    }
}

// Screenshots of every page of every box.
TEST_F(BoxesTest, GoldenBoxes) {
    // Each shot arms a one-off hook that compares the box's screenshot and ends the box with
    // IDCANCEL. The DoModal result is not checked.
    auto shoot = [this](SHostDialog& box, const std::string& name) {
        driver->OnNextModal([this, name](SHostDialog& dlg) {
            SAutoRefPtr<SBitmap> shot = Shot(dlg);
            ASSERT_TRUE(shot);
            EXPECT_TRUE(MatchesGolden(*shot, name));
            dlg.EndDialog(IDCANCEL);
        });
        box.DoModal();
    };
    // Assumes the message-box kinds are 0 to 4. Kind 3, for example, is compared against
    // boxes_tipbox_3.png.
    for (int kind = 0; kind <= 4; ++kind) {
        CTipBox box(kind, L"两次输入的密码不一致，请重新输入后再试");
        shoot(box, "boxes_tipbox_" + std::to_string(kind) + ".png");
    }
    CTipBox314 tall(TIPBOX_EXPIRED, L"");
    shoot(tall, "boxes_tipbox314.png");
    CTipWnd prompt(80, 100);
    shoot(prompt, "boxes_tipwnd.png");
    for (int page = 0; page <= 2; ++page) {
        CBackBox box(page);
        shoot(box, "boxes_backbox_" + std::to_string(page) + ".png");
    }
}

// The address box, with an address that fits and one far longer than the edit, which shows from
// its start while nothing else moves.
TEST_F(BoxesTest, GoldenUrlBoxes) {
    // Twenty extra &itemN segments are added so the address is far wider than the edit.
    SStringW longUrl = L"https://pay.brimla.example/order/confirm?trade=20240101120000123456";
    for (int i = 0; i < 20; ++i)
        longUrl += L"&item" + SStringW(std::to_wstring(i).c_str()) + L"=%E4%BC%9A%E5%91%98";
    const struct {
        SStringW url;
        const char* golden;
    } cases[] = {{L"https://www.brimla.example/help", "boxes_urlbox.png"},
                 {longUrl, "boxes_urlbox_long.png"}};
    for (const auto& c : cases) {
        // Capturing c by reference is sound because the hook runs inside DoModal in the same
        // iteration.
        driver->OnNextModal([this, &c](SHostDialog& dlg) {
            SAutoRefPtr<SBitmap> shot = Shot(dlg);
            ASSERT_TRUE(shot);
            EXPECT_TRUE(MatchesGolden(*shot, c.golden));
            dlg.EndDialog(IDCANCEL);
        });
        CUrlBox box(c.url);
        box.DoModal();
    }
}

}  // namespace
}  // namespace ctrls_test
