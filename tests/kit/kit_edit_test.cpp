// Edit boxes as a Windows edit control: caret, selection, keys, clipboard, the length limit,
// the sideways scroll and the caret's blink.
#include <algorithm>

#include "kit_fixture.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

const char kEditForm[] = R"(<SOUI size="400,300"><root>
    <edit name="plain" pos="10,10" size="200,24"/>
    <edit name="pass" pos="10,40" size="200,24" password="1"/>
    <edit name="code" pos="10,70" size="200,24" number="1" maxBuf="6"/>
    <edit name="ro" pos="10,100" size="200,24" readOnly="1"/>
    <edit name="short" pos="10,130" size="200,24" maxBuf="5"/>
    <edit name="tiny" pos="10,160" size="200,24" maxBuf="3"/>
    <edit name="narrow" pos="10,190" size="60,24"/>
    <edit name="other" pos="220,10" size="100,24"/>
    </root></SOUI>)";

class EditHost : public SHostWnd {
public:
    EditHost() : SHostWnd(L"LAYOUT:form") {}
    int changes = 0;
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() == EVT_RE_NOTIFY)
            ++changes;
        return FALSE;
    }
};

class EditTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        AddLayout(L"form", kEditForm);
        ASSERT_NE(host.Create(0), 0u);
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        host.DestroyWindow();
        KitTest::TearDown();
    }
    SEdit* Edit(const wchar_t* name) { return host.FindChildByName2<SEdit>(name); }
    void SetClipboard(const SStringW& text) {
        SMemClipboard& clipboard = app->GetMemClipboard();
        clipboard.Open(0);
        clipboard.Empty();
        clipboard.SetUnicodeText(text);
        clipboard.Close();
    }
    // The host x after the first n characters shown (the kit's deterministic metrics,
    // nothing scrolled); a password shows one mask character per character.
    int XOf(SEdit* edit, int n) {
        const SStringW shown =
            edit->IsPassword() ? SStringW(L'*', n) : edit->GetWindowText().Left(n);
        return edit->GetClientRect().left + 8 +
               MeasureTextDeterministic(shown, edit->GetFont(0).size).cx;
    }
    int YOf(SEdit* edit) { return edit->GetWindowRect().CenterPoint().y; }

    // Runs a script: steps split by '|'; "t:<text>" types, "clip:<text>" puts text on the
    // clipboard, "click:<n>" / "dbl:<n>" click / double-click at text position n (inside
    // character n for a double click), "drag:<a>-<b>" drags between positions, anything else
    // is a key for the driver.
    void Run(SEdit* edit, const SStringW& script) {
        int start = 0;
        while (start <= script.GetLength()) {
            int bar = script.Find(L'|', start);
            if (bar < 0)
                bar = script.GetLength();
            const SStringW step = script.Mid(start, bar - start);
            start = bar + 1;
            if (step.IsEmpty())
                continue;
            if (step.Left(2) == L"t:") {
                for (int i = 2; i < step.GetLength(); ++i)
                    host.SendMessage(WM_CHAR, static_cast<WPARAM>(step[i]), 0);
            } else if (step.Left(5) == L"clip:") {
                SetClipboard(step.Mid(5));
            } else if (step.Left(6) == L"click:") {
                driver->ClickAt(host, CPoint(XOf(edit, step.Mid(6).ToInt()), YOf(edit)));
            } else if (step.Left(4) == L"dbl:") {
                driver->DoubleClickAt(host, CPoint(XOf(edit, step.Mid(4).ToInt()) + 1, YOf(edit)));
            } else if (step.Left(5) == L"drag:") {
                const SStringW range = step.Mid(5);
                const int dash = range.Find(L'-');
                driver->DragAt(host, CPoint(XOf(edit, range.Left(dash).ToInt()), YOf(edit)),
                               CPoint(XOf(edit, range.Mid(dash + 1).ToInt()), YOf(edit)));
            } else {
                ASSERT_TRUE(driver->Key(host, step)) << step.str();
            }
        }
    }

    EditHost host;
};

constexpr int kEnd = -1;  // the length of the expected text

TEST_F(EditTest, KeySequencesGiveTextCaretAndSelection) {
    const wchar_t* const kPair =
        L"a\xD83D\xDE00"
        L"b";  // a surrogate pair between a and b
    const SStringW emojiAfterA = SStringW(L"a") + L"\U0001F600";
    const struct {
        const wchar_t* edit;
        SStringW initial;
        SStringW script;
        SStringW text;
        int caret;
        int selStart;
        int selEnd;
        int changes;
        SStringW clipboard;
    } cases[] = {
        // Typing, moving, deleting.
        {L"plain", L"", L"t:hello", L"hello", 5, 5, 5, 5, L"keep"},
        {L"plain", L"hello", L"end|left|left|t:X", L"helXlo", 4, 4, 4, 1, L"keep"},
        {L"plain", L"hello", L"end|home|t:X", L"Xhello", 1, 1, 1, 1, L"keep"},
        {L"plain", L"hello", L"delete", L"ello", 0, 0, 0, 1, L"keep"},
        {L"plain", L"hello", L"end|back", L"hell", 4, 4, 4, 1, L"keep"},
        {L"plain", L"hello", L"back", L"hello", 0, 0, 0, 0, L"keep"},
        {L"plain", L"hello", L"end|delete", L"hello", 5, 5, 5, 0, L"keep"},
        {L"plain", L"hello", L"home|left|end|right", L"hello", 5, 5, 5, 0, L"keep"},
        // Selections: typing and deleting replace them; an arrow collapses them.
        {L"plain", L"hello", L"end|shift+left|shift+left|t:Z", L"helZ", 4, 4, 4, 1, L"keep"},
        {L"plain", L"hello", L"end|shift+home|back", L"", 0, 0, 0, 1, L"keep"},
        {L"plain", L"hello", L"right|shift+end|delete", L"h", 1, 1, 1, 1, L"keep"},
        {L"plain", L"hello", L"ctrl+a|t:x", L"x", 1, 1, 1, 1, L"keep"},
        {L"plain", L"hello", L"home|shift+right|shift+right|right", L"hello", 2, 2, 2, 0, L"keep"},
        {L"plain", L"hello", L"end|shift+left|shift+left|left", L"hello", 3, 3, 3, 0, L"keep"},
        {L"plain", L"hello", L"end|shift+left|shift+left|shift+right", L"hello", 4, 4, 5, 0,
         L"keep"},
        // Words.
        {L"plain", L"hello world", L"end|ctrl+left", L"hello world", 6, 6, 6, 0, L"keep"},
        {L"plain", L"hello world", L"end|ctrl+left|ctrl+left", L"hello world", 0, 0, 0, 0, L"keep"},
        {L"plain", L"hello world", L"ctrl+right", L"hello world", 6, 6, 6, 0, L"keep"},
        {L"plain", L"hello world", L"ctrl+right|ctrl+right", L"hello world", 11, 11, 11, 0,
         L"keep"},
        {L"plain", L"hello world", L"ctrl+shift+right", L"hello world", 6, 0, 6, 0, L"keep"},
        {L"plain", L"hello, world", L"ctrl+right|ctrl+right", L"hello, world", 7, 7, 7, 0, L"keep"},
        {L"plain", L"中文 text", L"ctrl+right", L"中文 text", 3, 3, 3, 0, L"keep"},
        // The clipboard.
        {L"plain", L"hello", L"right|shift+right|shift+right|ctrl+c|end|ctrl+v", L"helloel", 7, 7,
         7, 1, L"el"},
        {L"plain", L"hello", L"ctrl+a|ctrl+x", L"", 0, 0, 0, 1, L"hello"},
        {L"plain", L"hello", L"clip:a\tb\r\nc|end|ctrl+v", L"helloabc", 8, 8, 8, 1, L"a\tb\r\nc"},
        {L"plain", L"hello", L"right|shift+end|ctrl+insert|home|shift+insert", L"ellohello", 4, 4,
         4, 1, L"ello"},
        {L"plain", L"hello", L"shift+end|shift+delete", L"", 0, 0, 0, 1, L"hello"},
        {L"plain", L"hello", L"clip:|end|ctrl+v", L"hello", 5, 5, 5, 0, L""},
        {L"plain", L"hello", L"ctrl+c|ctrl+x", L"hello", 0, 0, 0, 0, L"keep"},
        // A surrogate pair is one character.
        {L"plain", kPair, L"end|left|left", kPair, 1, 1, 1, 0, L"keep"},
        {L"plain", kPair, L"end|left|shift+left", kPair, 1, 1, 3, 0, L"keep"},
        {L"plain", kPair, L"right|delete", L"ab", 1, 1, 1, 1, L"keep"},
        {L"plain", kPair, L"end|left|back", L"ab", 1, 1, 1, 1, L"keep"},
        // The mouse.
        {L"plain", L"ab", L"click:1|t:X", L"aXb", 2, 2, 2, 1, L"keep"},
        {L"plain", L"hello world", L"dbl:7", L"hello world", 11, 6, 11, 0, L"keep"},
        {L"plain", L"hello world", L"dbl:5", L"hello world", 6, 5, 6, 0, L"keep"},
        {L"plain", L"hello world", L"drag:1-4", L"hello world", 4, 1, 4, 0, L"keep"},
        {L"plain", L"hello world", L"drag:4-1|t:Y", L"hYo world", 2, 2, 2, 1, L"keep"},
        // A password never reaches the clipboard and is one word.
        {L"pass", L"secret", L"ctrl+a|ctrl+c|ctrl+insert", L"secret", 6, 0, 6, 0, L"keep"},
        {L"pass", L"secret", L"ctrl+a|ctrl+x|shift+delete", L"secret", 6, 0, 6, 0, L"keep"},
        {L"pass", L"se cret", L"end|ctrl+left", L"se cret", 0, 0, 0, 0, L"keep"},
        {L"pass", L"se cret", L"dbl:1", L"se cret", 7, 0, 7, 0, L"keep"},
        {L"pass", L"secret", L"ctrl+a|back", L"", 0, 0, 0, 1, L"keep"},
        {L"pass", L"abc", L"clip:xyz|end|ctrl+v", L"abcxyz", 6, 6, 6, 1, L"xyz"},
        // Digits only, up to the limit, for typing and pasting alike.
        {L"code", L"1234", L"end|t:5a67", L"123456", 6, 6, 6, 2, L"keep"},
        {L"code", L"123456", L"clip:9x8|ctrl+a|ctrl+v", L"98", 2, 2, 2, 1, L"9x8"},
        {L"code", L"1234", L"clip:98765|end|ctrl+v", L"123498", 6, 6, 6, 1, L"98765"},
        {L"code", L"1234", L"clip:abc|end|ctrl+v", L"1234", 4, 4, 4, 0, L"abc"},
        {L"short", L"abcde", L"end|t:X", L"abcde", 5, 5, 5, 0, L"keep"},
        {L"short", L"abcde", L"end|shift+left|t:X", L"abcdX", 5, 5, 5, 1, L"keep"},
        {L"short", L"abc", L"clip:defgh|home|ctrl+v", L"deabc", 2, 2, 2, 1, L"defgh"},
        // The limit counts UTF-16 units: a character beyond U+FFFF takes two.
        {L"tiny", L"ab", L"end|t:\U0001F600", L"ab", 2, 2, 2, 0, L"keep"},
        {L"tiny", L"a", L"end|t:\U0001F600", emojiAfterA, kEnd, kEnd, kEnd, 1, L"keep"},
        {L"tiny", L"ab", L"clip:\U0001F600c|end|ctrl+v", L"ab", 2, 2, 2, 0, L"\U0001F600c"},
        // Read-only: moves, selects and copies, never edits.
        {L"ro", L"line", L"end|t:x|back|home|delete", L"line", 0, 0, 0, 0, L"keep"},
        {L"ro", L"line", L"ctrl+a|ctrl+c", L"line", 4, 0, 4, 0, L"line"},
        {L"ro", L"line", L"clip:zz|ctrl+a|ctrl+v|ctrl+x|shift+delete", L"line", 4, 0, 4, 0, L"zz"},
        {L"ro", L"line", L"home|shift+right", L"line", 1, 0, 1, 0, L"keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.edit << " [" << c.initial.str() << "] " << c.script.str());
        SEdit* edit = Edit(c.edit);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(driver->Focus(host, c.edit));
        edit->SetWindowText(c.initial);
        SetClipboard(L"keep");
        host.changes = 0;
        Run(edit, c.script);
        const int len = c.text.GetLength();
        auto at = [len](int pos) { return pos == kEnd ? len : pos; };
        EXPECT_EQ(edit->GetWindowText(), c.text);
        EXPECT_EQ(edit->GetCaretPos(), at(c.caret));
        int start = -2, end = -2;
        edit->GetSel(&start, &end);
        EXPECT_EQ(start, at(c.selStart));
        EXPECT_EQ(end, at(c.selEnd));
        EXPECT_EQ(host.changes, c.changes);
        EXPECT_EQ(app->GetMemClipboard().GetText(), c.clipboard);
    }
}

// The text set by code starts with the caret at its beginning, nothing selected; typing then
// goes there, and the edit's rules hold for ReplaceSel too.
TEST_F(EditTest, TextSetByCodeAndReplaceSel) {
    SEdit* edit = Edit(L"code");
    ASSERT_TRUE(driver->Focus(host, L"code"));
    edit->SetWindowText(L"12");
    EXPECT_EQ(edit->GetCaretPos(), 0);
    host.SendMessage(WM_CHAR, L'9', 0);
    EXPECT_EQ(edit->GetWindowText(), L"912");
    edit->SetSel(1, -1);
    edit->ReplaceSel(L"3x4\r\n55555");
    EXPECT_EQ(edit->GetWindowText(), L"934555");
    EXPECT_EQ(edit->GetCaretPos(), 6);
    edit->SetSel(0, 1);
    EXPECT_FALSE(edit->IsAllSelected());
    edit->SetSel(0, -1);
    EXPECT_TRUE(edit->IsAllSelected());
    // The driver types at the end of the text, wherever its click landed.
    ASSERT_TRUE(driver->Type(host, L"plain", L"ab"));
    ASSERT_TRUE(driver->Type(host, L"plain", L"cd"));
    EXPECT_EQ(driver->GetText(host, L"plain"), L"abcd");
}

TEST_F(EditTest, TheViewScrollsToKeepTheCaretInSight) {
    SEdit* edit = Edit(L"narrow");
    ASSERT_TRUE(driver->Focus(host, L"narrow"));
    const CRect text(edit->GetClientRect().left + 8, edit->GetClientRect().top,
                     edit->GetClientRect().right - 8, edit->GetClientRect().bottom);
    const SStringW typed = L"0123456789abcdefghij";
    for (int i = 0; i < typed.GetLength(); ++i) {
        host.SendMessage(WM_CHAR, static_cast<WPARAM>(typed[i]), 0);
        const CRect caret = edit->GetCaretRect();
        EXPECT_GE(caret.left, text.left) << i;
        EXPECT_LT(caret.left, text.right) << i;
    }
    // 20 characters of 6 px in 44 px: the end shows, the caret at the right edge.
    EXPECT_EQ(edit->GetScrollPos(), 20 * 6 + 1 - text.Width());
    EXPECT_EQ(edit->GetCaretRect().left, text.right - 1);
    // The painted line starts that far left of the text area, clipped to it.
    auto painted = driver->Render(host);
    const SRenderOp* line = painted->FindText(typed);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->rect.left, text.left - edit->GetScrollPos());
    EXPECT_EQ(line->clip, text & line->clip);
    driver->Key(host, L"home");
    EXPECT_EQ(edit->GetScrollPos(), 0);
    EXPECT_EQ(edit->GetCaretRect().left, text.left);
    // Going left past the view's edge shows a quarter of the view before the caret.
    driver->Key(host, L"end");
    for (int i = 0; i < 8; ++i)
        driver->Key(host, L"left");
    const int caretX = 12 * 6;
    EXPECT_EQ(edit->GetScrollPos(), caretX - text.Width() / 4);
    // A click left of the text area moves the caret (and the view) left.
    driver->ClickAt(host, CPoint(text.left - 4, edit->GetWindowRect().CenterPoint().y));
    EXPECT_LT(edit->GetCaretPos(), 12);
    // Deleting the text brings the view back.
    driver->Key(host, L"ctrl+a");
    driver->Key(host, L"delete");
    EXPECT_EQ(edit->GetScrollPos(), 0);
}

TEST_F(EditTest, TheCaretBlinksOnlyInTheFocusedEditOfTheActiveWindow) {
    SEdit* edit = Edit(L"plain");
    EXPECT_FALSE(edit->IsCaretShown());
    ASSERT_TRUE(driver->Type(host, L"plain", L"ab"));
    EXPECT_TRUE(edit->IsCaretShown());
    // The caret is drawn at the insertion point, in the text's colour.
    auto painted = driver->Render(host);
    const CRect caret = edit->GetCaretRect();
    EXPECT_EQ(caret.left, XOf(edit, 2));
    EXPECT_EQ(caret.Width(), 1);
    EXPECT_GE(caret.Height(), 12);
    const auto ops = painted->OpsOf(L"plain");
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const SRenderOp& op) {
        return op.kind == SRenderOp::kFill && op.rect == caret;
    }));
    driver->AdvanceTime(SEdit::kCaretBlinkMs);
    EXPECT_FALSE(edit->IsCaretShown());
    driver->AdvanceTime(SEdit::kCaretBlinkMs);
    EXPECT_TRUE(edit->IsCaretShown());
    // Typing shows it at once and starts the period again.
    driver->AdvanceTime(SEdit::kCaretBlinkMs);
    host.SendMessage(WM_CHAR, L'c', 0);
    EXPECT_TRUE(edit->IsCaretShown());
    driver->AdvanceTime(SEdit::kCaretBlinkMs - 1);
    EXPECT_TRUE(edit->IsCaretShown());
    // Idle, the blink is all that repaints: one invalidation per phase.
    const int before = host.GetInvalidateCount();
    driver->AdvanceTime(10 * SEdit::kCaretBlinkMs);
    EXPECT_EQ(host.GetInvalidateCount() - before, 10);
    // Another window active: no caret, no selection drawn.
    driver->Key(host, L"ctrl+a");
    app->SetActiveWindow(0);
    driver->AdvanceTime(2 * SEdit::kCaretBlinkMs);
    EXPECT_FALSE(edit->IsCaretShown());
    painted = driver->Render(host);
    for (const SRenderOp& op : painted->OpsOf(L"plain"))
        EXPECT_NE(op.color, 0xFF43BFFFu);
    // Another edit focused: the first one's timer is gone.
    ASSERT_TRUE(driver->Focus(host, L"other"));
    EXPECT_FALSE(edit->IsCaretShown());
    EXPECT_TRUE(Edit(L"other")->IsCaretShown());
    ASSERT_TRUE(driver->Focus(host, L"plain"));
    EXPECT_TRUE(edit->IsCaretShown());
    // Disabled: no caret.
    edit->EnableWindow(FALSE);
    EXPECT_FALSE(edit->IsCaretShown());
}

TEST_F(EditTest, TheSelectionIsDrawnUnderTheTextWhileFocused) {
    SEdit* edit = Edit(L"plain");
    ASSERT_TRUE(driver->Type(host, L"plain", L"hello"));
    driver->Key(host, L"shift+left");
    driver->Key(host, L"shift+left");
    auto painted = driver->Render(host);
    const auto ops = painted->OpsOf(L"plain");
    auto sel = std::find_if(ops.begin(), ops.end(),
                            [](const SRenderOp& op) { return op.color == 0xFF43BFFFu; });
    ASSERT_NE(sel, ops.end());
    EXPECT_EQ(sel->rect.left, XOf(edit, 3));
    EXPECT_EQ(sel->rect.right, XOf(edit, 5));
    auto text = std::find_if(ops.begin(), ops.end(),
                             [](const SRenderOp& op) { return op.kind == SRenderOp::kText; });
    ASSERT_NE(text, ops.end());
    EXPECT_LT(sel - ops.begin(), text - ops.begin());
    // The password's selection and caret follow the masked characters.
    SEdit* pass = Edit(L"pass");
    ASSERT_TRUE(driver->Type(host, L"pass", L"ab\U0001F600c"));
    EXPECT_EQ(pass->GetCaretRect().left, XOf(pass, 4));
    driver->Key(host, L"left");
    driver->Key(host, L"shift+left");
    painted = driver->Render(host);
    EXPECT_NE(painted->FindText(L"****"), nullptr);
    const auto passOps = painted->OpsOf(L"pass");
    sel = std::find_if(passOps.begin(), passOps.end(),
                       [](const SRenderOp& op) { return op.color == 0xFF43BFFFu; });
    ASSERT_NE(sel, passOps.end());
    EXPECT_EQ(sel->rect.left, XOf(pass, 2));
    EXPECT_EQ(sel->rect.right, XOf(pass, 3));
}

// The edit menu acts on the selection, not on the whole text.
TEST_F(EditTest, TheEditMenuActsOnTheSelection) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<editmenu><item id="1">剪切</item><item id="2">复制</item>
        <item id="3">粘贴</item><item id="4">删除</item><item id="5">全选</item></editmenu>)"));
    SRicheditMenuDef::getSingleton().SetMenuTemplate(doc.child("editmenu"));
    SEdit* edit = Edit(L"plain");
    ASSERT_TRUE(driver->Type(host, L"plain", L"hello world"));
    driver->Key(host, L"ctrl+shift+left");
    auto pick = [&](UINT id) {
        driver->OnNextMenu([id](const std::vector<SMenuItemInfo>&) { return id; });
        ASSERT_TRUE(driver->RightClick(host, L"plain"));
    };
    pick(2);
    EXPECT_EQ(app->GetMemClipboard().GetText(), L"world");
    pick(1);
    EXPECT_EQ(edit->GetWindowText(), L"hello ");
    driver->Key(host, L"home");
    pick(3);
    EXPECT_EQ(edit->GetWindowText(), L"worldhello ");
    driver->Key(host, L"shift+right");
    pick(4);
    EXPECT_EQ(edit->GetWindowText(), L"worldello ");
    pick(5);
    EXPECT_TRUE(edit->IsAllSelected());
}

}  // namespace
