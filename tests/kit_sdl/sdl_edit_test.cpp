// Edits on SDL's offscreen driver: the input method's composition events, double clicks
// from the window system, the caret's blink repainting only the caret, and the picture of an
// edit with its caret and selection.
#include "sdl_fixture.h"

namespace {

using namespace SOUI;
using sdl_test::SdlTest;

const char kEditLayout[] = R"(<SOUI name="editWnd" title="edit" size="240,88">
  <root colorBkgnd="#F0F4F8">
    <edit name="edit" pos="12,12" size="216,32" colorBkgnd="#FFFFFF" colorText="#333333" font="size:14"/>
    <edit name="pass" pos="12,50" size="216,32" colorBkgnd="#FFFFFF" password="1"/>
  </root>
</SOUI>)";

class SdlEditTest : public SdlTest {
protected:
    void SetUp() override {
        SdlTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        res.Add(L"LAYOUT", L"edit", kEditLayout);
    }
    SEdit* Edit(SHostWnd& host, const wchar_t* name) { return host.FindChildByName2<SEdit>(name); }
    void Composition(const SHostWnd& host, const char* utf8, int start) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = WindowId(host);
        SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
        e.edit.start = start;
        e.edit.length = 0;
        SDL_PushEvent(&e);
    }
#if SDL_VERSION_ATLEAST(2, 0, 22)
    // A composition too long for the plain event: SDL hands its text over to the program.
    void LongComposition(const SHostWnd& host, const char* utf8, int start) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_TEXTEDITING_EXT;
        e.editExt.windowID = WindowId(host);
        e.editExt.text = SDL_strdup(utf8);
        e.editExt.start = start;
        SDL_PushEvent(&e);
    }
#endif
    void Press(const SHostWnd& host, bool down, int x, int y, Uint8 clicks) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId(host);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
};

TEST_F(SdlEditTest, TheCompositionShowsAtTheCaretAndTheTypedTextCommitsIt) {
    auto host = Open(L"LAYOUT:edit");
    SEdit* edit = Edit(*host, L"edit");
    Click(*host, edit->GetWindowRect().CenterPoint());
    Text(*host, "ab");
    Key(*host, SDLK_LEFT);
    Pump();
    const CRect before = edit->GetCaretRect();
    int changes = 0;
    edit->subscribeEvent(EVT_RE_NOTIFY, Subscriber([&](EventArgs*) {
                             ++changes;
                             return false;
                         }));

    Composition(*host, "ni", 2);
    Pump();
    EXPECT_EQ(edit->GetCompositionText(), L"ni");
    EXPECT_EQ(edit->GetWindowText(), L"ab");
    EXPECT_EQ(changes, 0);
    // The caret stands after the composition's cursor; the input method's window goes there.
    const CRect caret = edit->GetCaretRect();
    EXPECT_GT(caret.left, before.left + 8);
    HWND imeHost = 0;
    EXPECT_EQ(backend->GetTextInputRect(&imeHost), caret);
    EXPECT_EQ(imeHost, host->GetHostHwnd());
    // Underlined: the row under the composition is dark between its ends.
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    ASSERT_TRUE(shot);
    const uint32_t under = shot->GetPixel((before.left + caret.left) / 2, caret.bottom - 1);
    EXPECT_LT((under >> 16 & 0xFF) + (under >> 8 & 0xFF) + (under & 0xFF), 3 * 128u);

    // The cursor counts characters: one Chinese character in, the caret after it.
    Composition(*host, "你好", 1);
    Pump();
    EXPECT_EQ(edit->GetCompositionText(), L"你好");
    const int afterOne = edit->GetCaretRect().left;
    Composition(*host, "你好", 2);
    Pump();
    EXPECT_GT(edit->GetCaretRect().left, afterOne);

    // The commit types the text and ends the composition, whether or not an empty
    // composition follows.
    Text(*host, "你好");
    Pump();
    EXPECT_EQ(edit->GetCompositionText(), L"");
    EXPECT_EQ(edit->GetWindowText(), L"a你好b");
    EXPECT_EQ(edit->GetCaretPos(), 3);
    Composition(*host, "", 0);
    Pump();
    EXPECT_EQ(edit->GetWindowText(), L"a你好b");

    // A composition takes the selection's place; a long one comes whole.
    Key(*host, SDLK_a, KMOD_LCTRL);
    Pump();
#if SDL_VERSION_ATLEAST(2, 0, 22)
    const std::string longText = "zhongwenshurufadechangzifuchuanceshi";
    LongComposition(*host, longText.c_str(), static_cast<int>(longText.size()));
    Pump();
    EXPECT_EQ(edit->GetCompositionText().GetLength(), static_cast<int>(longText.size()));
#else
    Composition(*host, "zhong", 5);
    Pump();
#endif
    EXPECT_EQ(edit->GetWindowText(), L"");
    Text(*host, "中");
    Pump();
    EXPECT_EQ(edit->GetWindowText(), L"中");
    EXPECT_EQ(edit->GetCompositionText(), L"");

    // A password edit does not show what the input method composes.
    SEdit* pass = Edit(*host, L"pass");
    Click(*host, pass->GetWindowRect().CenterPoint());
    Composition(*host, "mima", 4);
    Pump();
    EXPECT_EQ(pass->GetCompositionText(), L"");
    // Losing the focus drops a composition being shown.
    Click(*host, edit->GetWindowRect().CenterPoint());
    Composition(*host, "x", 1);
    Pump();
    EXPECT_EQ(edit->GetCompositionText(), L"x");
    Click(*host, pass->GetWindowRect().CenterPoint());
    EXPECT_EQ(edit->GetCompositionText(), L"");
}

TEST_F(SdlEditTest, TheSecondPressOfADoubleClickSelectsAWord) {
    auto host = Open(L"LAYOUT:edit");
    SEdit* edit = Edit(*host, L"edit");
    Click(*host, edit->GetWindowRect().CenterPoint());
    Text(*host, "one two three");
    Key(*host, SDLK_HOME);
    Key(*host, SDLK_RIGHT, KMOD_LCTRL);
    Pump();
    const int twoStart = edit->GetCaretRect().left;
    const int y = edit->GetWindowRect().CenterPoint().y;
    // One press and release, then SDL's second click of the pair.
    Press(*host, true, twoStart + 3, y, 1);
    Press(*host, false, twoStart + 3, y, 1);
    Press(*host, true, twoStart + 3, y, 2);
    Press(*host, false, twoStart + 3, y, 2);
    Pump();
    int start = 0, end = 0;
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    // A third click is a press again: it places the caret.
    Press(*host, true, twoStart + 3, y, 3);
    Press(*host, false, twoStart + 3, y, 3);
    Pump();
    edit->GetSel(&start, &end);
    EXPECT_EQ(start, end);
}

TEST_F(SdlEditTest, TheBlinkRepaintsOnlyTheCaret) {
    app->UseFakeClock();
    auto host = Open(L"LAYOUT:edit");
    SEdit* edit = Edit(*host, L"edit");
    Click(*host, edit->GetWindowRect().CenterPoint());
    Text(*host, "blink");
    Pump();
    ASSERT_TRUE(edit->IsCaretShown());
    const CRect caret = edit->GetCaretRect();
    for (int phase = 0; phase < 4; ++phase) {
        const int paints = backend->GetStats(host->GetHostHwnd()).paints;
        driver->AdvanceTime(SEdit::kCaretBlinkMs);
        Pump();
        EXPECT_EQ(edit->IsCaretShown(), phase % 2 == 1);
        const auto stats = backend->GetStats(host->GetHostHwnd());
        EXPECT_EQ(stats.paints, paints + 1);
        ASSERT_FALSE(stats.lastDamage.empty());
        for (const CRect& rc : stats.lastDamage)
            EXPECT_TRUE((rc & caret) == rc) << rc.left << "," << rc.top;
    }
}

// An edit with text, a selection and the caret. Regenerate with BRIMLA_UPDATE_GOLDEN=1.
TEST_F(SdlEditTest, AnEditWithCaretAndSelectionMatchesTheGoldenImage) {
    app->UseFakeClock();
    auto host = Open(L"LAYOUT:edit");
    SEdit* edit = Edit(*host, L"edit");
    Click(*host, edit->GetWindowRect().CenterPoint());
    Text(*host, "Hello 世界 edit box");
    Key(*host, SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT);
    Key(*host, SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT);
    Pump();
    int start = 0, end = 0;
    edit->GetSel(&start, &end);
    ASSERT_EQ(start, 9);
    ASSERT_EQ(end, 17);
    ASSERT_TRUE(edit->IsCaretShown());
    SAutoRefPtr<SBitmap> shot = Shot(*host);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(sdl_test::MatchesGolden(*shot, "edit_caret_selection.png", 16));
    // Spot checks: the selection's colour behind the selected words, the caret dark.
    const CRect caret = edit->GetCaretRect();
    EXPECT_EQ(shot->GetPixel(caret.left + 2, caret.top + 1), 0xFF43BFFFu);
    const uint32_t c = shot->GetPixel(caret.left, (caret.top + caret.bottom) / 2);
    EXPECT_LT((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF), 3 * 80u);
}

}  // namespace
