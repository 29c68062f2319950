// An edit driven through the X server as a person would (XTest through xdotool): typing,
// moving by words, selecting with keys, a double click and a drag, copying to the X
// clipboard, pasting from it, and text another program put there (xclip).
#include <chrono>
#include <fstream>
#include <sstream>

#include "sdl_fixture.h"
#include "support/temp_dir.h"
#include "window_support/xvfb_display.h"

namespace {

using namespace SOUI;

const char kRealEditLayout[] = R"(<SOUI name="realEdit" title="edit" size="260,100">
  <root colorBkgnd="#FFFFFF">
    <edit name="first" pos="12,12" size="236,32" colorBkgnd="#FFFFFF" font="size:14"/>
    <edit name="second" pos="12,56" size="236,32" colorBkgnd="#FFFFFF" font="size:14"/>
  </root></SOUI>)";

class RealEditTest : public sdl_test::SdlTest {
protected:
    void SetUp() override {
        if (sdl_test::EnsureDisplay().empty())
            GTEST_SKIP() << "no display and no Xvfb";
        if (sdl_test::RunCommand("command -v xdotool").empty() ||
            sdl_test::RunCommand("command -v xclip").empty())
            GTEST_SKIP() << "no xdotool or xclip";
        sdl_test::SdlTest::SetUp();
        res.Add(L"LAYOUT", L"realEdit", kRealEditLayout);
    }
    std::string Driver() const override { return "x11"; }

    SEdit* Edit(SHostWnd& host, const wchar_t* name) { return host.FindChildByName2<SEdit>(name); }
    // The screen point of text position n of the edit, half-way down its line.
    CPoint ScreenPoint(SHostWnd& host, SEdit* edit, int n) {
        int start = 0, end = 0;
        edit->GetSel(&start, &end);
        const int caret = edit->GetCaretPos();
        edit->SetSel(n, n);
        const CRect rc = edit->GetCaretRect();
        edit->SetSel(caret == start ? end : start, caret);
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(Window(host), &wx, &wy);
        return CPoint(wx + rc.left, wy + (rc.top + rc.bottom) / 2);
    }
    void Xdo(const std::string& args) { sdl_test::RunCommand("xdotool " + args); }
    void ClickAt(CPoint pt, const std::string& click = "click 1") {
        Xdo("mousemove " + std::to_string(pt.x) + " " + std::to_string(pt.y) + " " + click);
    }
    // Pumps until pred holds (real time: the X server and the tools run beside the test).
    bool WaitFor(const std::function<bool()>& pred, int seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pump();
            SDL_Delay(5);
        }
        return true;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool SelectionIs(SEdit* edit, int from, int to) {
        int start = 0, end = 0;
        edit->GetSel(&start, &end);
        return start == from && end == to;
    }

    testsupport::TempDir tmp;
};

TEST_F(RealEditTest, TypeMoveSelectCopyAndPasteThroughTheXClipboard) {
    auto host = Open(L"LAYOUT:realEdit", 60, 60);
    SEdit* first = Edit(*host, L"first");
    SEdit* second = Edit(*host, L"second");
    ClickAt(ScreenPoint(*host, first, 0));
    ASSERT_TRUE(WaitFor([&] { return host->GetFocusWnd() == first; }));

    Xdo("type --delay 20 'hello world'");
    ASSERT_TRUE(WaitFor([&] { return first->GetWindowText() == L"hello world"; }))
        << first->GetWindowText().str();
    Xdo("key ctrl+Left");
    ASSERT_TRUE(WaitFor([&] { return first->GetCaretPos() == 6; }));
    Xdo("key shift+End");
    ASSERT_TRUE(WaitFor([&] { return SelectionIs(first, 6, 11); }));
    Xdo("key ctrl+c");
    // Another program reads what was copied (the program answers while it pumps).
    const std::string copied = tmp.file("copied.txt");
    sdl_test::RunCommand("timeout 10 xclip -selection clipboard -o > " + copied + " 2>/dev/null &");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(copied) == "world"; })) << ReadFile(copied);

    ClickAt(ScreenPoint(*host, second, 0));
    ASSERT_TRUE(WaitFor([&] { return host->GetFocusWnd() == second; }));
    Xdo("key ctrl+v");
    ASSERT_TRUE(WaitFor([&] { return second->GetWindowText() == L"world"; }))
        << second->GetWindowText().str();
    Xdo("key Home");
    Xdo("type --delay 20 'big '");
    ASSERT_TRUE(WaitFor([&] { return second->GetWindowText() == L"big world"; }))
        << second->GetWindowText().str();

    // A double click selects the word under it; typing replaces it.
    ClickAt(ScreenPoint(*host, first, 2), "click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitFor([&] { return SelectionIs(first, 0, 5); }));
    Xdo("type --delay 20 bye");
    ASSERT_TRUE(WaitFor([&] { return first->GetWindowText() == L"bye world"; }))
        << first->GetWindowText().str();

    // A drag selects; Delete takes the selection away.
    const CPoint from = ScreenPoint(*host, second, 0);
    const CPoint to = ScreenPoint(*host, second, 3);
    Xdo("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1");
    ASSERT_TRUE(WaitFor([&] { return host->GetFocusWnd() == second; }));
    Xdo("mousemove " + std::to_string(to.x) + " " + std::to_string(to.y) + " mouseup 1");
    ASSERT_TRUE(WaitFor([&] { return SelectionIs(second, 0, 3); }));
    Xdo("key Delete");
    ASSERT_TRUE(WaitFor([&] { return second->GetWindowText() == L" world"; }))
        << second->GetWindowText().str();

    // Text another program put on the clipboard replaces the selection on Ctrl+V.
    const std::string outside = tmp.file("outside.txt");
    std::ofstream(outside, std::ios::binary) << "外部\t文本\n";
    sdl_test::RunCommand("timeout 30 xclip -quiet -selection clipboard -i " + outside +
                         " >/dev/null 2>&1 &");
    // xclip owns the selection once another reader gets its text.
    const std::string check = tmp.file("check.txt");
    ASSERT_TRUE(WaitFor([&] {
        sdl_test::RunCommand("timeout 2 xclip -selection clipboard -o > " + check + " 2>/dev/null");
        return ReadFile(check) == ReadFile(outside);
    }));
    ClickAt(ScreenPoint(*host, first, 0));
    Xdo("key ctrl+a ctrl+v");
    // The tab and the line break are dropped, as typing would.
    EXPECT_TRUE(WaitFor([&] { return first->GetWindowText() == L"外部文本"; }))
        << first->GetWindowText().str();
}

}  // namespace
