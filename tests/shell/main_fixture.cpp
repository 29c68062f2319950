/*
 * Sets up and tears down the main-window fixture, and gives its tests helpers for reading the
 * window, the recorded child-window calls and the log. SetUp wires the controller to the fixture's
 * node, its login and notice views, and a recording children set that shares the fixture's call
 * list and information rectangle. Tests then call LogIn before OpenMain.
 */
#include "main_fixture.h"

#include <cctype>

#include "common/log_buffer.h"
#include "platform/text.h"
#include "ui/shell/view/view_messages.h"

namespace maintest {

using namespace SOUI;

testsupport::WindowKitOptions MainDlgTest::KitOptions() const {
    testsupport::WindowKitOptions options;
    options.display = KitDisplay();
    return options;
}

void MainDlgTest::SetUp() {
    WindowTest::SetUp();
    if (HasFatalFailure())
        return;
    // The lambda copies the shared pointers, so every children set it builds, including one for a
    // rebuilt window, records into the list and rectangle the fixture reads.
    SetMainChildrenFactory([calls = m_calls, infor = m_infor] {
        return std::make_unique<RecordingChildren>(calls, infor);
    });

    node = testsupport::DemoConnectNode();
    // Returns the node's value at each call, so a test may change node after SetUp.
    Core().SetConnectNodeSource([this]() -> std::optional<ProxyNode> { return node; });
    Core().RegisterView(ViewSlot::kLogin, &loginView);
    Core().RegisterView(ViewSlot::kNotice, &noticeView);
}

void MainDlgTest::TearDown() {
    // The main window goes first, so its workers end before the factory and the core are torn
    // down.
    m_main.reset();
    SetMainChildrenFactory(nullptr);
    DestroyCore();  // before the values its workers read are reset
    g_bTimedIpSwitch = 0;
    g_bHotkeyIpSwitch = 0;
    g_nIpSwitchInterval = 0;
    g_bIpSwitchTimerOn = 0;
    g_bAutoStartOn = 0;
    g_bPasswordChangedKick = 0;
    g_strPushFrom = L"";
    g_strPushToken = L"";
    WindowTest::TearDown();
}

void MainDlgTest::LogIn(const wchar_t* user) {
    g_strUserName = user;  // the login dialog's part
    Core().Login(Account(L"demo", L"demo1234"));
    ASSERT_TRUE(loginView.WaitForCall(testsupport::kOnLoginResult, 0));
    // Written again after the wait, so the given name holds whatever the login path wrote
    // meanwhile.
    g_strUserName = user;
}

void MainDlgTest::OpenMain() {
    m_main = std::make_unique<CMainDlg>();
    ASSERT_NE(m_main->Create(0, 0, 0, 0, 0), 0u);
    m_main->SendMessage(WM_INITDIALOG, 0, 0);
    m_main->CenterWindow();
    m_main->ShowWindow(SW_SHOWNORMAL);
    // Handles the messages that showing queued before a test reads the window.
    Driver().PumpIdle();
}

std::string MainDlgTest::Text(const wchar_t* name) {
    return plat::WideToUtf8(Driver().GetText(Main(), name).str());
}

std::string MainDlgTest::Attr(const wchar_t* name, const wchar_t* attr) {
    return plat::WideToUtf8(Driver().GetAttr(Main(), name, attr).str());
}

std::string MainDlgTest::Colour(const wchar_t* name) {
    std::string colour = Attr(name, L"colorText");
    for (char& c : colour)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return colour;
}

bool MainDlgTest::Called(const std::string& call) const {
    for (const std::string& c : *m_calls)
        if (c == call)
            return true;
    return false;
}

bool MainDlgTest::Logged(const wchar_t* text) {
    // A substring match: any line containing the text counts.
    for (const SStringW& line : CLogBuffer::GetInstance()->GetLines())
        if (line.str().find(text) != std::wstring::npos)
            return true;
    return false;
}

}  // namespace maintest
