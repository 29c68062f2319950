// Control behaviour: edits, focus, links, progress, item rows, clipboard.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit_fixture.h"
#include "platform/clipboard.h"
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

using namespace SOUI;
using kit_test::KitTest;

const char* kForm = R"(<SOUI size="300,300"><root>
    <edit name="register_phone" pos="0,0" size="100,20" number="1" maxBuf="11"/>
    <edit name="register_code" pos="0,30" size="100,20" maxBuf="6"/>
    <edit name="log_txt" pos="0,60" size="100,60" multiLines="1" readOnly="1"/>
    <richedit name="notes" pos="0,130" size="100,60" multiLines="1"/>
    <link name="link_download" pos="150,0" size="50,20" href="https://example.test/download"/>
    <link name="link_bad" pos="150,30" size="50,20" href="file:///etc/passwd"/>
    <progress name="autodown_process" pos="150,60" size="100,10"/>
    <check name="login_ck_pass" pos="150,80" size="60,20"/>
    </root></SOUI>)";

class FormHost : public SHostWnd {
public:
    FormHost() : SHostWnd(L"LAYOUT:form") {}
    std::vector<std::wstring> events;
    BOOL _HandleEvent(EventArgs* evt) override {
        if (evt->GetID() == EVT_RE_NOTIFY || evt->GetID() == EVT_KILLFOCUS ||
            evt->GetID() == EVT_CMD)
            events.push_back(std::to_wstring(evt->GetID()) + L":" + evt->nameFrom.str());
        return FALSE;
    }
};

class ControlsTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        AddLayout(L"form", kForm);
        ASSERT_NE(host.Create(0), 0u);
        host.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        host.DestroyWindow();
        KitTest::TearDown();
    }
    FormHost host;
};

TEST_F(ControlsTest, EditsTakeDigitsAndLimitsAndReportChanges) {
    driver->Type(host, L"register_phone", L"138a0013 800012345");
    EXPECT_EQ(driver->GetText(host, L"register_phone"), L"13800138000");
    // One change event per character that was taken.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), L"16000:register_phone"), 11);
    driver->Key(host, L"back");
    EXPECT_EQ(driver->GetText(host, L"register_phone"), L"1380013800");
    driver->Type(host, L"log_txt", L"x");
    EXPECT_EQ(driver->GetText(host, L"log_txt"), L"");
    driver->Type(host, L"notes", L"a");
    driver->Key(host, L"enter");
    driver->Type(host, L"notes", L"b");
    EXPECT_EQ(driver->GetText(host, L"notes"), L"a\r\nb");

    // Setting the text by code reports a change only when it differs.
    host.events.clear();
    SWindow* code = host.FindChildByName(L"register_code");
    code->SetWindowText(L"123456");
    code->SetWindowText(L"123456");
    EXPECT_EQ(host.events, std::vector<std::wstring>{L"16000:register_code"});
    // A muted edit reports nothing.
    code->EnableEvent(FALSE);
    code->SetWindowText(L"");
    EXPECT_EQ(host.events.size(), 1u);
    EXPECT_EQ(code->GetWindowText(), L"");
}

TEST_F(ControlsTest, LosingTheFocusFires8101) {
    driver->Focus(host, L"register_phone");
    host.events.clear();
    driver->Focus(host, L"register_code");
    EXPECT_EQ(host.events, std::vector<std::wstring>{L"8101:register_phone"});
    // A click on a control that takes no focus leaves the focus where it is.
    driver->Click(host, L"login_ck_pass");
    EXPECT_EQ(host.GetFocusWnd(), host.FindChildByName(L"register_code"));
    // Tab moves on to the next edit.
    host.events.clear();
    driver->Key(host, L"tab");
    EXPECT_EQ(host.GetFocusWnd(), host.FindChildByName(L"log_txt"));
    EXPECT_EQ(host.events, std::vector<std::wstring>{L"8101:register_code"});
}

TEST_F(ControlsTest, LinksOpenOnlyWebAddresses) {
    driver->Click(host, L"link_download");
    driver->Click(host, L"link_bad");
    EXPECT_EQ(app->GetRecordingUrlOpener().Opened(),
              std::vector<SStringW>{L"https://example.test/download"});
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), L"10000:link_bad"), 1);
    for (const wchar_t* refused : {L"", L"javascript:alert(1)", L"\\\\server\\share", L"ftp://x",
                                   L"https://", L"http://x/\r\nHost: y"})
        EXPECT_FALSE(app->GetUrlOpener().OpenUrl(refused)) << refused;
    EXPECT_TRUE(app->GetUrlOpener().OpenUrl(L"HTTP://x"));
    EXPECT_EQ(app->GetRecordingUrlOpener().Opened().size(), 2u);
}

// A stand-in for the system's opener, a shell script running the line, as the program the
// shell hand-over starts; its path.
std::string UseOpenerScript(const testsupport::TempDir& dir, const std::string& line) {
    const std::string opener = dir.file("opener");
    std::ofstream(opener) << "#!/bin/sh\n" << line << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(opener));
    return opener;
}

// The program's opener: a link's page reaches the system's opener as its one argument
// (plat::shell::OpenRequest); other addresses never start it. A page the opener did not take is
// told on the UI thread, with the hand-over's error.
TEST_F(ControlsTest, ALinkReachesTheSystemsOpenerWithOnlyWebAddresses) {
    testsupport::TempDir dir;
    const std::string opener = UseOpenerScript(dir, "printf '%s|' \"$#\" \"$@\" >> \"$0.out\"");
    std::vector<std::pair<SStringW, DWORD>> notTaken;
    bool toldOnUiThread = true;
    SShellUrlOpener shell([&](const SStringW& url, DWORD error) {
        toldOnUiThread = toldOnUiThread && app->IsUiThread();
        notTaken.emplace_back(url, error);
    });
    app->SetUrlOpener(&shell);

    driver->Click(host, L"link_bad");
    for (const wchar_t* refused : {L"", L"file:///etc/passwd", L"javascript:alert(1)", L"/bin/sh"})
        EXPECT_EQ(shell.Open(refused), plat::kErrorInvalidParameter) << refused;
    driver->Click(host, L"link_download");
    // Real time: a process starts. Each start adds its arguments, so a refused one would show.
    std::string handed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handed.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(opener + ".out");
        std::getline(in, handed, '\0');
    }
    EXPECT_EQ(handed, "1|https://example.test/download|");
    EXPECT_TRUE(app->GetRecordingUrlOpener().Opened().empty());

    // An opener that cannot be started leaves the page unopened, with the shell's own error.
    // (One hand-over at a time: until the first one has seen its opener end, a page is refused
    // as busy, and nothing is told of it.)
    plat::shell::SetOpenerForTest(plat::Utf8ToWide(dir.file("missing")));
    DWORD started = plat::kErrorBusy;
    const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (started == plat::kErrorBusy && std::chrono::steady_clock::now() < ended) {
        started = shell.Open(L"https://example.test/");
        if (started == plat::kErrorBusy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(started, 0u);
    EXPECT_TRUE(driver->PumpUntil([&] { return !notTaken.empty(); }, 60000));
    EXPECT_EQ(notTaken,
              (std::vector<std::pair<SStringW, DWORD>>{
                  {L"https://example.test/", plat::shell::kErrorDesktopShellUnreachable}}));
    EXPECT_TRUE(toldOnUiThread);
    plat::shell::SetOpenerForTest(L"");
    app->SetUrlOpener(nullptr);
}

// A desktop's shell that does not answer (held, as a hung Explorer) holds neither the click nor
// the window: the window goes on taking input, the page is told as not taken once the answer
// time is up, and a shell that answers after that opens nothing.
TEST_F(ControlsTest, AShellThatDoesNotAnswerHoldsNeitherTheClickNorTheWindow) {
    testsupport::TempDir dir;
    const std::string opener = UseOpenerScript(dir, "printf '%s\\n' \"$1\" >> \"$0.out\"");
    const plat::PlatformConfig saved = plat::Config();
    plat::PlatformConfig held = saved;
    held.holdDesktopShell = true;
    plat::SetConfig(held);
    std::vector<std::pair<SStringW, DWORD>> notTaken;
    SShellUrlOpener shell(
        [&notTaken](const SStringW& url, DWORD error) { notTaken.emplace_back(url, error); }, 300);
    app->SetUrlOpener(&shell);

    driver->Click(host, L"link_download");
    driver->Click(host, L"link_bad");
    driver->Type(host, L"register_code", L"123");
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), L"10000:link_bad"), 1);
    EXPECT_EQ(driver->GetText(host, L"register_code"), L"123");
    EXPECT_TRUE(driver->PumpUntil([&] { return !notTaken.empty(); }, 60000));
    EXPECT_EQ(notTaken, (std::vector<std::pair<SStringW, DWORD>>{
                            {L"https://example.test/download", plat::kErrorTimeout}}));

    // The shell answers: the page given up on goes no further, the next one is opened. Each
    // start adds a line, so one for the first page would show beside the second's.
    plat::SetConfig(saved);
    SShellUrlOpener patient(nullptr, 60000);
    app->SetUrlOpener(&patient);
    driver->Click(host, L"link_download");
    const std::string out = opener + ".out";
    const auto lines = [&out] {
        std::ifstream in(out);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lines().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A start of the first page's worker would be as quick (real time: processes start).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(lines(), std::vector<std::string>{"https://example.test/download"});
    EXPECT_EQ(notTaken.size(), 1u);
    plat::shell::SetOpenerForTest(L"");
    app->SetUrlOpener(nullptr);
}

// A program that handles links itself gets every link's address, and the opener none.
TEST_F(ControlsTest, LinksGoToTheProgramsHandlerWhenItSetOne) {
    std::vector<SStringW> handled;
    app->SetLinkHandler([&handled](const SStringW& href) { handled.push_back(href); });
    driver->Click(host, L"link_download");
    app->SetLinkHandler(nullptr);
    EXPECT_EQ(handled, std::vector<SStringW>{L"https://example.test/download"});
    EXPECT_TRUE(app->GetRecordingUrlOpener().Opened().empty());
    driver->Click(host, L"link_download");
    EXPECT_EQ(app->GetRecordingUrlOpener().Opened().size(), 1u);
}

TEST_F(ControlsTest, CheckBoxTogglesThenCommands) {
    SWindow* check = host.FindChildByName(L"login_ck_pass");
    std::vector<BOOL> seen;
    check->subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) {
                              seen.push_back(check->IsChecked());
                              return false;
                          }));
    driver->Click(host, L"login_ck_pass");
    driver->Click(host, L"login_ck_pass");
    EXPECT_EQ(seen, (std::vector<BOOL>{TRUE, FALSE}));
    check->SetCheck(TRUE);
    EXPECT_EQ(driver->GetAttr(host, L"login_ck_pass", L"checked"), L"1");
}

TEST_F(ControlsTest, ProgressValueIsClampedToItsRange) {
    auto* bar = host.FindChildByName2<SProgress>(L"autodown_process");
    ASSERT_NE(bar, nullptr);
    bar->SetAttribute(L"value", L"37");
    EXPECT_EQ(bar->GetValue(), 37);
    bar->SetAttribute(L"value", L"140");
    EXPECT_EQ(bar->GetValue(), 100);
    bar->SetRange(0, 10);
    EXPECT_EQ(driver->GetAttr(host, L"autodown_process", L"value"), L"10");
}

TEST_F(ControlsTest, ItemRowColoursFollowSelectionAndHover) {
    AddLayout(L"rows", R"(<SOUI size="200,100"><root>
        <itemex name="row" pos="0,0" size="200,34" colorTextHover="#38A3E9" colorTextSelect="#123456">
          <text name="node_name" pos="0,0" size="100,34" colorText="#666666">n</text>
        </itemex>
        <window name="elsewhere" pos="0,50" size="200,50"/></root></SOUI>)");
    SHostWnd rows(L"LAYOUT:rows");
    ASSERT_NE(rows.Create(0), 0u);
    auto colour = [&] { return driver->Render(rows)->FindText(L"n")->color; };
    EXPECT_EQ(colour(), 0xFF666666u);
    driver->Hover(rows, L"row");
    EXPECT_EQ(colour(), 0xFF38A3E9u);
    rows.FindChildByName2<SItemEx>(L"row")->SetSelected(true);
    EXPECT_EQ(colour(), 0xFF123456u);
    driver->Hover(rows, L"elsewhere");
    EXPECT_EQ(colour(), 0xFF123456u);
    rows.FindChildByName2<SItemEx>(L"row")->SetSelected(false);
    EXPECT_EQ(colour(), 0xFF666666u);
    // A row container commands even without a name or an id.
    int commands = 0;
    SWindow* row = rows.FindChildByName(L"row");
    row->SetName(L"");
    row->subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) { return ++commands > 0; }));
    driver->ClickWindow(row);
    EXPECT_EQ(commands, 1);
}

// The system's clipboard keeps the platform's rules and holds what plat::clipboard reads.
TEST(Clipboard, TheSystemsKeepsThePlatformsRules) {
    SPlatClipboard clip;
    EXPECT_EQ(clip.SetUnicodeText(L"x"), plat::kErrorClipboardNotOpen);
    ASSERT_EQ(clip.Open(7), 0u);
    EXPECT_EQ(clip.Open(7), 0u) << "the same thread opens it again";
    EXPECT_EQ(clip.Empty(), 0u);
    EXPECT_EQ(clip.SetUnicodeText(L"订单 R1\r\n"), 0u);
    EXPECT_EQ(clip.GetText(), L"订单 R1\r\n") << "read while open";
    clip.Close();
    EXPECT_EQ(clip.GetText(), L"订单 R1\r\n") << "read while closed";
    std::wstring text;
    ASSERT_EQ(plat::clipboard::Open(0), 0u);
    EXPECT_EQ(plat::clipboard::GetUnicodeText(&text), 0u);
    EXPECT_EQ(plat::clipboard::Close(), 0u);
    EXPECT_EQ(text, L"订单 R1\r\n");

    ASSERT_EQ(plat::clipboard::Open(0x99), 0u);
    std::thread([&] {
        EXPECT_EQ(clip.Open(7), plat::kErrorAccessDenied) << "held by another thread's window";
    }).join();
    EXPECT_EQ(plat::clipboard::Close(), 0u);
    std::thread([&] {
        EXPECT_EQ(clip.Open(7), 0u);
        clip.Close();
    }).join();
}

TEST(Clipboard, OpenEmptySetClose) {
    SMemClipboard clip;
    EXPECT_EQ(clip.SetUnicodeText(L"x"), 1418u);  // not open
    EXPECT_EQ(clip.Open(1), 0u);
    EXPECT_EQ(clip.Open(1), 5u);  // already open
    EXPECT_EQ(clip.Empty(), 0u);
    EXPECT_EQ(clip.SetUnicodeText(L"日志\r\n"), 0u);
    clip.Close();
    EXPECT_EQ(clip.GetText(), L"日志\r\n");
    clip.FailNextOpen(5);
    EXPECT_EQ(clip.Open(1), 5u);
    EXPECT_FALSE(clip.IsOpen());
    EXPECT_EQ(clip.Open(1), 0u);
    clip.Close();
}

}  // namespace
